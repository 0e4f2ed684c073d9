{ Vorlask5.pas: Vorlask5.dll for Delphi 2009 or later and Free Pascal 3, on
  32- and 64-bit Windows (stdcall is ignored on 64-bit). Add the unit to the
  project's uses clause and call Number5Of and the others; the four exports
  are declared too. }
unit Vorlask5;
{$IFDEF FPC}{$MODE DELPHI}{$ENDIF} { FPC's default mode knows no try, finally or raise }

interface

uses SysUtils;

function number5(Text: PPointer): Double; stdcall;   { address of the BSTR variable }
function number3(Text: PWideChar): Double; stdcall;  { zero-terminated, or nil }
function desnumber5(var Code: Int64): Pointer; stdcall;
function desnumber3(var Code: Int64): Pointer; stdcall;

{ The code of a byte text (at most 5 bytes, else 0; the empty text gives -1). }
function Number5Of(const Bytes: AnsiString): Int64;
{ The code of a UTF-16 text (at most 3 units, up to the first #0). }
function Number3Of(const Text: UnicodeString): Int64;
{ The byte text and the UTF-16 text of a code. }
function Desnumber5Of(Code: Int64): AnsiString;
function Desnumber3Of(Code: Int64): UnicodeString;

implementation

{ The allocator functions are declared here, so that no particular RTL unit
  is needed for them. }
function SysAllocStringByteLen(Bytes: PAnsiChar; Len: Cardinal): Pointer; stdcall; external 'oleaut32.dll';
function SysStringByteLen(Bstr: Pointer): Cardinal; stdcall; external 'oleaut32.dll';
procedure SysFreeString(Bstr: Pointer); stdcall; external 'oleaut32.dll';

function number5(Text: PPointer): Double; stdcall; external 'Vorlask5.dll';
function number3(Text: PWideChar): Double; stdcall; external 'Vorlask5.dll';
function desnumber5(var Code: Int64): Pointer; stdcall; external 'Vorlask5.dll';
function desnumber3(var Code: Int64): Pointer; stdcall; external 'Vorlask5.dll';

{ A nil BSTR would be the empty text, code -1: a failed allocation raises. }
function Number5Of(const Bytes: AnsiString): Int64;
var B: Pointer;
begin
  B := SysAllocStringByteLen(PAnsiChar(Bytes), Length(Bytes));
  if B = nil then raise EOutOfMemory.Create('SysAllocStringByteLen');
  try
    Result := Round(number5(@B));
  finally
    SysFreeString(B);
  end;
end;

function Number3Of(const Text: UnicodeString): Int64;
begin
  Result := Round(number3(PWideChar(Text)));
end;

function Desnumber5Of(Code: Int64): AnsiString;
var P: Pointer;
begin
  P := desnumber5(Code);
  if P = nil then raise EOutOfMemory.Create('desnumber5');
  try
    SetString(Result, PAnsiChar(P), SysStringByteLen(P));
  finally
    SysFreeString(P);
  end;
end;

function Desnumber3Of(Code: Int64): UnicodeString;
var P: Pointer;
begin
  P := desnumber3(Code);
  if P = nil then raise EOutOfMemory.Create('desnumber3');
  try
    SetString(Result, PWideChar(P), SysStringByteLen(P) div 2);
  finally
    SysFreeString(P);
  end;
end;

end.
