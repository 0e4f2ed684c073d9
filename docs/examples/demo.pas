program Vorlask5Demo;
{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$APPTYPE CONSOLE}

uses SysUtils, Vorlask5;

var Wide: UnicodeString;
begin
  WriteLn('number5 12345 = ', Number5Of('12345'));
  WriteLn('desnumber5 = ', Desnumber5Of(49050051052053));
  WriteLn('number3 ABC = ', Number3Of('ABC'));
  Wide := Desnumber3Of(Number3Of(#$20AC));
  WriteLn('desnumber3 of the euro: ', Length(Wide), ' unit, U+', IntToHex(Ord(Wide[1]), 4));
end.
