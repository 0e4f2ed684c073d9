Attribute VB_Name = "Vorlask5"
' Vorlask5.bas: Vorlask5.dll for VBA (32- and 64-bit Office) and VB6.
' Import it (VBA editor: File > Import File; VB6: Project > Add Module) and
' put Vorlask5.dll of the host's bitness beside the host, on the PATH, or
' give its full path in each Lib "...". Codes in 32-bit hosts travel as
' Currency: see CodeBits.
Option Explicit

#If VBA7 And Win64 Then
' 64-bit Office: LongLong is the 64-bit integer itself.
Private Declare PtrSafe Function number5 Lib "Vorlask5.dll" (ByRef text As String) As Double
Private Declare PtrSafe Function number5Ptr Lib "Vorlask5.dll" Alias "number5" _
    (ByVal textVariable As LongPtr) As Double
Private Declare PtrSafe Function number3 Lib "Vorlask5.dll" (ByVal text As LongPtr) As Double
Private Declare PtrSafe Function desnumber5 Lib "Vorlask5.dll" (ByRef code As LongLong) As String
Private Declare PtrSafe Function desnumber5Ptr Lib "Vorlask5.dll" Alias "desnumber5" _
    (ByRef code As LongLong) As LongPtr
Private Declare PtrSafe Function desnumber3 Lib "Vorlask5.dll" (ByRef code As LongLong) As LongPtr
Private Declare PtrSafe Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" _
    (ByRef dest As Any, ByRef src As Any, ByVal n As LongPtr)
Private Const PointerSize As Long = 8

Private Function CodeBits(ByVal code As Variant) As LongLong
    CodeBits = CLngLng(code)
End Function
#Else
' VB6, and VBA in 32-bit Office: the code travels as a Currency (see above).
Private Declare Function number5 Lib "Vorlask5.dll" (ByRef text As String) As Double
Private Declare Function number5Ptr Lib "Vorlask5.dll" Alias "number5" _
    (ByVal textVariable As Long) As Double
Private Declare Function number3 Lib "Vorlask5.dll" (ByVal text As Long) As Double
Private Declare Function desnumber5 Lib "Vorlask5.dll" (ByRef code As Currency) As String
Private Declare Function desnumber5Ptr Lib "Vorlask5.dll" Alias "desnumber5" _
    (ByRef code As Currency) As Long
Private Declare Function desnumber3 Lib "Vorlask5.dll" (ByRef code As Currency) As Long
Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" _
    (ByRef dest As Any, ByRef src As Any, ByVal n As Long)
Private Const PointerSize As Long = 4

' The Currency whose 64 bits are the integer code: its value is code / 10000.
' code is a Double (an encoder's result), a Decimal, or a String of digits.
Private Function CodeBits(ByVal code As Variant) As Currency
    CodeBits = CCur(CDec(code) / 10000)
End Function
#End If

' number5 of the bytes exactly as given, whatever the code page.
Public Function Number5Bytes(bytes() As Byte) As Double
    Dim s As String
    s = bytes                                ' the bytes unchanged: LenB(s) = their count
    Number5Bytes = number5Ptr(VarPtr(s))     ' the address of the variable holding the BSTR
End Function

' desnumber5 as the bytes themselves.
Public Function Desnumber5Bytes(ByVal code As Variant) As Byte()
    Dim s As String
    TakeBstr s, desnumber5Ptr(CodeBits(code))
    Desnumber5Bytes = s                      ' the bytes unchanged
End Function

' desnumber5 through the ANSI code page, as a String.
Public Function Desnumber5Text(ByVal code As Variant) As String
    Desnumber5Text = desnumber5(CodeBits(code))
End Function

Public Function Desnumber3Text(ByVal code As Variant) As String
    Dim s As String
    TakeBstr s, desnumber3(CodeBits(code))
    Desnumber3Text = s
End Function

' Moves a BSTR the DLL returned into s, which then owns and frees it.
#If VBA7 Then
Private Sub TakeBstr(ByRef s As String, ByVal p As LongPtr)
#Else
Private Sub TakeBstr(ByRef s As String, ByVal p As Long)
#End If
    If p = 0 Then Err.Raise 7                ' out of memory
    s = vbNullString
    CopyMemory ByVal VarPtr(s), p, PointerSize
End Sub

' number5 of an ANSI text: the Declare converts the String through the code page.
Public Function Number5Text(ByVal text As String) As Double
    Number5Text = number5(text)
End Function

' number3 of a String's UTF-16 units, up to its first ChrW(0).
Public Function Number3Text(ByVal text As String) As Double
    Number3Text = number3(StrPtr(text))
End Function

' Number5Text("12345") = 49050051052053            (through the ANSI code page)
' Number5Bytes(bytes) with bytes = 49, 50, 51, 52, 53: 49050051052053
' Desnumber5Text(49050051052053) = "12345", Desnumber5Bytes(-1) = 0, 1
' Number3Text("ABC") = 650006600067, Desnumber3Text(8364) = ChrW(8364)
' Desnumber3Text("9223372036854775807"): a code of 19 digits, given as a String
