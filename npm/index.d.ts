// vorlask5: short texts to decimal code numbers and back.

/** A code number: a BigInt, or a Number only when Number.isSafeInteger holds. */
export type Code = bigint | number;

/** What a text too long for a code (over 5 bytes, or over 3 UTF-16 units)
 * gives: a RangeError that says its length and the limit (`raise`, the
 * default), the code 0 that the C API gives (`zero`), or null (`null`). */
export type Errors = 'raise' | 'zero' | 'null';
export interface EncodeOptions {
  errors?: Errors;
}
/** The batch forms give a BigInt64Array, which holds no null. */
export interface BatchEncodeOptions {
  errors?: 'raise' | 'zero';
}

/** The code of a byte text: -1n for the empty text. */
export function number5(text: Uint8Array, options?: { errors?: 'raise' | 'zero' }): bigint;
export function number5(text: Uint8Array, options: EncodeOptions): bigint | null;
/** The code of a UTF-16 text (a string's units as they are, lone surrogates
 * included): -1n for the empty text. */
export function number3(text: string | Uint16Array, options?: { errors?: 'raise' | 'zero' }): bigint;
export function number3(text: string | Uint16Array, options: EncodeOptions): bigint | null;
/** The byte text of any 64-bit code: 1 to 8 bytes. */
export function desnumber5(code: Code): Uint8Array;
/** The UTF-16 text of any 64-bit code as a string of 1 to 6 units; a lone
 * surrogate stays one unit. */
export function desnumber3(code: Code): string;
/** The same as a Uint16Array. */
export function desnumber3Units(code: Code): Uint16Array;

/** Texts i is data[offsets[i] .. offsets[i + 1]) (Arrow's layout): n texts
 * take n + 1 offsets, from 0 or more, never decreasing, within the data. */
export function number5Batch(offsets: Int32Array, data: Uint8Array, options?: BatchEncodeOptions): BigInt64Array;
export function number3Batch(offsets: Int32Array, units: Uint16Array, options?: BatchEncodeOptions): BigInt64Array;
/** The texts of all codes one after another, with n + 1 offsets from 0. */
export function desnumber5Batch(codes: BigInt64Array | Code[]): {
  offsets: Int32Array;
  data: Uint8Array;
};
export function desnumber3Batch(codes: BigInt64Array | Code[]): {
  offsets: Int32Array;
  units: Uint16Array;
};

/** A code written as text, read exactly by the library's one grammar: an
 * optional sign, digits with an optional fraction, an optional exponent, and
 * a whole value within 64 bits ("65", "+65", "65.", ".65e2", "6.5E1" are 65n).
 * Anything else is a RangeError in the library's words. */
export function readCode(text: string): bigint;

/** The library's version, "2.0.0". */
export const version: string;
