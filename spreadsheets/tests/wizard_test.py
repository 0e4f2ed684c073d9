#!/usr/bin/python3
"""What Calc's Function Wizard shows of the add-in: each of the four
functions by its name, with a description and help for every argument,
and the form optional.

    /usr/bin/python3 wizard_test.py OXT
"""

import sys
import tempfile

import office

FUNCTIONS = {"NUMBER5": ["Text"], "NUMBER3": ["Text"], "DESNUMBER5": ["Code", "Form"],
             "DESNUMBER3": ["Code", "Form"]}


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__)
    bad = []
    with tempfile.TemporaryDirectory(prefix="vorlask5-wizard.") as tmp:
        with office.running([argv[0]], tmp) as context:
            descriptions = context.ServiceManager.createInstanceWithContext(
                "com.sun.star.sheet.FunctionDescriptions", context)
            found = {}
            for k in range(descriptions.getCount()):
                entry = {p.Name: p.Value for p in descriptions.getByIndex(k)}
                if entry["Name"] in FUNCTIONS:
                    found[entry["Name"]] = entry
    for name, arguments in FUNCTIONS.items():
        entry = found.get(name)
        if entry is None:
            bad.append(f"{name} is not in the Function Wizard")
            continue
        if len(entry["Description"]) < 40:
            bad.append(f"{name}: description {entry['Description']!r}")
        got = [a.Name for a in entry["Arguments"]]
        if got != arguments:
            bad.append(f"{name}: arguments {got}, not {arguments}")
        for a in entry["Arguments"]:
            if len(a.Description) < 20:
                bad.append(f"{name}: argument {a.Name} has the help {a.Description!r}")
            # Calc offers every argument of type any as optional, the form as well.
            if a.Name == "Form" and not a.IsOptional:
                bad.append(f"{name}: the form is not optional")
    for b in bad:
        print("FAIL " + b)
    print(f"the Function Wizard: {len(FUNCTIONS)} functions, {len(bad)} wrong")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
