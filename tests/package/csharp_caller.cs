// Calls every public method of bindings/Vorlask5.cs as a program would, so
// that the compiler checks them; built for x86 and for x64 with Mono's mcs.
using System;

static class CsharpCaller
{
    static int Main()
    {
        long five = Vorlask5.Number5(new byte[] { 49, 50, 51, 52, 53 });
        byte[] bytes = Vorlask5.Desnumber5(five);
        long three = Vorlask5.Number3("\u20AC");
        string text = Vorlask5.Desnumber3(three);
        Console.WriteLine("{0} {1} {2} {3}", five, bytes.Length, three, text);
        return five == 49050051052053 && bytes.Length == 5 && text == "\u20AC" ? 0 : 1;
    }
}
