// Vorlask5.cs: Vorlask5.dll for C# (.NET Framework 4.x, .NET 5 or later) on
// Windows. Add the file to the project and call Vorlask5.Number5 and the
// others; the DLL of the process's bitness is loaded from the x86\ or x64\
// folder beside the program.
using System;
using System.IO;
using System.Runtime.InteropServices;

static class Vorlask5
{
    // Runs before the first call of any method of this class: loads the DLL
    // of the process's bitness from the x86\ or x64\ folder beside the program.
    static Vorlask5()
    {
        string dir = Environment.Is64BitProcess ? "x64" : "x86";
        string path = Path.Combine(AppDomain.CurrentDomain.BaseDirectory, dir, "Vorlask5.dll");
        if (LoadLibraryW(path) == IntPtr.Zero)
            throw new DllNotFoundException(path + ": error " + Marshal.GetLastWin32Error());
    }

    [DllImport("kernel32.dll", SetLastError = true, CharSet = CharSet.Unicode)]
    static extern IntPtr LoadLibraryW(string path);

    [DllImport("Vorlask5.dll", CallingConvention = CallingConvention.StdCall)]
    static extern double number5(ref IntPtr text);           // pointer to the variable holding the BSTR

    [DllImport("Vorlask5.dll", CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Unicode)]
    static extern double number3(string text);                // zero-terminated UTF-16

    [DllImport("Vorlask5.dll", CallingConvention = CallingConvention.StdCall)]
    static extern IntPtr desnumber5(ref long code);

    [DllImport("Vorlask5.dll", CallingConvention = CallingConvention.StdCall)]
    static extern IntPtr desnumber3(ref long code);

    [DllImport("oleaut32.dll")] static extern IntPtr SysAllocStringByteLen(byte[] bytes, uint length);
    [DllImport("oleaut32.dll")] static extern uint SysStringByteLen(IntPtr bstr);
    [DllImport("oleaut32.dll")] static extern void SysFreeString(IntPtr bstr);

    public static long Number5(byte[] bytes)
    {
        IntPtr text = SysAllocStringByteLen(bytes, (uint)bytes.Length);
        if (text == IntPtr.Zero) throw new OutOfMemoryException();
        try { return (long)number5(ref text); }
        finally { SysFreeString(text); }
    }

    public static long Number3(string text) => (long)number3(text);

    public static byte[] Desnumber5(long code)
    {
        IntPtr text = desnumber5(ref code);
        if (text == IntPtr.Zero) throw new OutOfMemoryException();
        try
        {
            var bytes = new byte[SysStringByteLen(text)];
            Marshal.Copy(text, bytes, 0, bytes.Length);
            return bytes;
        }
        finally { SysFreeString(text); }
    }

    public static string Desnumber3(long code)
    {
        IntPtr text = desnumber3(ref code);
        if (text == IntPtr.Zero) throw new OutOfMemoryException();
        try { return Marshal.PtrToStringUni(text, (int)(SysStringByteLen(text) / 2)); }
        finally { SysFreeString(text); }
    }
}
// Vorlask5.Number5(new byte[] { 49, 50, 51, 52, 53 }) == 49050051052053
// Vorlask5.Desnumber3(Vorlask5.Number3("\u20AC")) == "\u20AC"
