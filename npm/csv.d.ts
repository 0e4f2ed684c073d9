// vorlask5/csv: one column of a CSV converted in place, every other byte kept.

export interface CsvOptions {
  conversion: 'number5' | 'number3' | 'desnumber5' | 'desnumber3';
  /** The column by its name in the header row ... */
  name?: string;
  /** ... or by its position, counted from 1. */
  index?: number;
  /** false: every row is data (needs index). Default true. */
  header?: boolean;
  /** The column's texts in the escape form, as --escape. */
  escape?: boolean;
  /** One ASCII character; default ",". */
  delimiter?: string;
  /** A text too long for a code (encoders): a bad cell ('raise', the
   * default), the code 0 ('zero'), or an empty cell ('null'), as --errors. */
  errors?: 'raise' | 'zero' | 'null';
  /** true: a bad cell is written as it came, as --keep-bad. */
  keepBad?: boolean;
}

/** A bad row, or why the conversion stopped: "row 4, column 2 (code): ...". */
export interface CsvProblem {
  row: number;
  column: number;
  /** The row's bytes in the input, its line end included. */
  rowStart: number;
  rowEnd: number;
  message: string;
}

export interface CsvPush {
  output: Uint8Array[];
  problems: CsvProblem[];
  /** Set when the header lacks the column or is malformed: nothing more is converted. */
  failed: CsvProblem | null;
  done: boolean;
}

/** Streams one input through the CSV unit: push its pieces in order, the
 * last one with last = true. One converter at a time: making another ends
 * this one. */
export interface CsvConverter {
  push(input: Uint8Array, last: boolean): CsvPush;
  counts(): { rows: number; bad: number };
  /** Where the header row ends in the input (0 until it has, and without one). */
  headerEnd(): number;
  /** "N of M rows were bad". */
  summary(): string;
}

export function csvConverter(options: CsvOptions): CsvConverter;

/** A whole file at once. */
export function convertCsv(
  input: Uint8Array,
  options: CsvOptions,
): {
  output: Uint8Array;
  problems: CsvProblem[];
  failed: CsvProblem | null;
  /** The header and every bad row as they were read, as --bad-rows writes them. */
  badRows: Uint8Array;
  rows: number;
  bad: number;
  summary: string;
};
