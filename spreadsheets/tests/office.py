"""Headless LibreOffice driven from Python through UNO, over a named pipe (no
TCP), with extensions installed into a throwaway place."""

import contextlib
import os
import subprocess
import time

import uno
from com.sun.star.connection import NoConnectException


@contextlib.contextmanager
def running(extensions, tmp):
    """Yields the component context of a soffice that has extensions (.oxt
    paths) installed under tmp, and ends it afterwards."""
    options = [f"-env:UserInstallation=file://{tmp}/profile",
               f"-env:UNO_SHARED_PACKAGES_CACHE=file://{tmp}/shared"]
    env = dict(os.environ, HOME=tmp)
    for extension in extensions:
        subprocess.run(["unopkg", "add", "--shared", *options, extension], check=True, env=env,
                       capture_output=True)
    pipe = f"vorlask5office{os.getpid()}"
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", *options,
                               f"--accept=pipe,name={pipe};urp;"], env=env,
                              stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(600):
            try:
                context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except NoConnectException:
                if office.poll() is not None:
                    raise RuntimeError(f"soffice ended with {office.returncode}")
                time.sleep(0.1)
        else:
            raise RuntimeError("soffice did not answer on its pipe")
        yield context
    finally:
        office.terminate()
        try:
            office.wait(60)
        except subprocess.TimeoutExpired:
            office.kill()
            office.wait()
