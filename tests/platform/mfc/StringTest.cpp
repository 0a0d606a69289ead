// CString: Format with every conversion the program uses (and the Windows rules for
// "l", "I64" and "%p"), construction from string resources, comparisons with and without
// case, searching and extraction at the edges, editing, and the GetBuffer/ReleaseBuffer
// protocol; also the geometry classes, CArray and run-time class information.
#include "resources/SampleAppIds.h"

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

namespace {

CString Formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

TEST(CStringFormat, ConversionsOfTheProgram)
{
    struct Case {
        CString actual;
        const char* expected;
    } cases[] = {
        {Formatted("Failed to open %s.", "C:\\a.img"), "Failed to open C:\\a.img."},
        {Formatted("\\Device\\Tessaly\\Fixed%u", 4u), "\\Device\\Tessaly\\Fixed4"},
        {Formatted("%s%d", "Image File", 12), "Image File12"},
        {Formatted("%c:", 'G'), "G:"},
        {Formatted("%s\n\n%s (error: 0x%08X)", "a", "b", 0x20u), "a\n\nb (error: 0x00000020)"},
        {Formatted("%I64u B", 18446744073709551615ull), "18446744073709551615 B"},
        {Formatted("%I64u kB", 4503599627370496ull), "4503599627370496 kB"},
        {Formatted("%.2f GB", 2.0), "2.00 GB"},
        {Formatted("%.2f kB", 1.125), "1.13 kB"},
        {Formatted("%.1f MB/s", 0.25), "0.3 MB/s"},  // exact halves round away from zero
        {Formatted("%.2f kB", 1048575 / 1024.0), "1024.00 kB"},
        {Formatted("%I64u %%", 100ull), "100 %"},
        {Formatted("Unknown Error (%d) occurred.", -99), "Unknown Error (-99) occurred."},
        {Formatted("Partition %d, %s (%s)", 2, "FAT32", "2.00 GB"), "Partition 2, FAT32 (2.00 GB)"},
        {Formatted("\"%s\" /i", "Z:\\q.exe"), "\"Z:\\q.exe\" /i"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.actual, c.expected);
}

TEST(CStringFormat, WindowsWidthsFlagsAndSpecialValues)
{
    // On Windows long is 32 bits: "%ld" and "%lu" read a 32-bit argument.
    EXPECT_STREQ(Formatted("%ld|%lu|%d", static_cast<LONG>(-5), static_cast<ULONG>(7), 9),
                 "-5|7|9");
    EXPECT_STREQ(Formatted("%I64d|%I32d|%lld", -5000000000LL, -3, 4000000000LL),
                 "-5000000000|-3|4000000000");
    EXPECT_STREQ(Formatted("%-5s|%5s|%.2s|%*d|%-*d|", "ab", "cd", "xyz", 4, 7, 3, 8),
                 "ab   |   cd|xy|   7|8  |");
    EXPECT_STREQ(Formatted("%+d|% d|%05d|%x|%#x|%o", 3, 3, 42, 255, 255, 8),
                 "+3| 3|00042|ff|0xff|10");
    EXPECT_STREQ(Formatted("%hd|%hu", 70000, 70000), "4464|4464");
    EXPECT_STREQ(Formatted("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_STREQ(Formatted("%S|%lc", u"wide", static_cast<int>(u'\u6587')), "wide|\xE6\x96\x87");
    EXPECT_STREQ(Formatted("%p", reinterpret_cast<void*>(0xABCDEF)), "0000000000ABCDEF");
    EXPECT_STREQ(Formatted("%e|%g", 1234.5, 0.0001), "1.234500e+03|0.0001");
    EXPECT_STREQ(Formatted("%.0f|%5.1f|%-6.2f|%+.1f|%06.2f|%f", -0.5, 2.25, 1.005, 0.05, -1.5, 2.0),
                 "-1|  2.3|1.00  |+0.1|-01.50|2.000000");
    EXPECT_STREQ(Formatted("100%% %q"), "100% %q");  // an unknown conversion stays as written
}

TEST(CStringFormat, ACStringArgumentStandsForItsText)
{
    CString path("C:\\a rather long path, longer than any short string buffer\\disk.img");
    CString drive("E:");
    CString text;
    text.Format("%s is at %s (%d)", drive, path, 3);
    EXPECT_STREQ(
        text, "E: is at C:\\a rather long path, longer than any short string buffer\\disk.img (3)");
    text.Format(IDS_FORMAT, path.Right(8), 512u);
    EXPECT_STREQ(text, "disk.img is 512 bytes");
    text.AppendFormat(" [%s]", drive);
    EXPECT_STREQ(text, "disk.img is 512 bytes [E:]");
}

TEST(CStringFormat, FormatFromAStringResourceAndAppendFormat)
{
    CString text;
    text.Format(IDS_FORMAT, "a.img", 1024u);
    EXPECT_STREQ(text, "a.img is 1024 bytes");
    text.AppendFormat(" (%d%%)", 50);
    EXPECT_STREQ(text, "a.img is 1024 bytes (50%)");
    // The decimal separator follows the locale the program selected.
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_STREQ(Formatted("%.2f", 1.5), "1,50");
        setlocale(LC_NUMERIC, "C");
    }
}

TEST(CStringResources, LoadStringAndConstructionFromAnIdentifier)
{
    CString title;
    EXPECT_TRUE(title.LoadString(AFX_IDS_APP_TITLE));
    EXPECT_STREQ(title, "Sample App");
    CString greeting(MAKEINTRESOURCE(IDS_GREETING));
    EXPECT_STREQ(greeting, "Hello, %s: %d files");
    CString missing("kept");
    EXPECT_FALSE(missing.LoadString(4242));
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(CStringCompare, WithAndWithoutCase)
{
    CString path("C:\\Images\\Disk.IFU");
    EXPECT_EQ(path.Right(4).CompareNoCase(".ifu"), 0);
    EXPECT_NE(path.Right(4).Compare(".ifu"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    EXPECT_EQ(CString("Unallocated").CompareNoCase("UNALLOCATED"), 0);
    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE("a" != CString("b"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_EQ(CString("x").Compare(nullptr), 1);
}

TEST(CStringExtract, EdgesOfMidLeftRightAndFind)
{
    CString s("Image File");
    struct Case {
        CString actual;
        const char* expected;
    } cases[] = {
        {s.Left(5), "Image"},
        {s.Left(0), ""},
        {s.Left(-1), ""},
        {s.Left(99), "Image File"},
        {s.Right(4), "File"},
        {s.Right(99), "Image File"},
        {s.Right(-2), ""},
        {s.Mid(6), "File"},
        {s.Mid(6, 2), "Fi"},
        {s.Mid(-3, 2), "Im"},
        {s.Mid(10), ""},
        {s.Mid(20, 5), ""},
        {s.Mid(3, -1), ""},
        {s.SpanExcluding(" "), "Image"},
        {s.SpanIncluding("gIam"), "Imag"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.actual, c.expected);
    EXPECT_EQ(s.Find('F'), 6);
    EXPECT_EQ(s.Find("File"), 6);
    EXPECT_EQ(s.Find('e', 5), 9);
    EXPECT_EQ(s.Find('e', 10), -1);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find("", 10), 10);
    EXPECT_EQ(s.ReverseFind('e'), 9);
    EXPECT_EQ(s.FindOneOf("lF"), 6);
    EXPECT_EQ(s.GetLength(), 10);
    EXPECT_EQ(s[1], 'm');
}

TEST(CStringEdit, ConcatenationReplaceTrimAndCase)
{
    CString s = CString("C:") + "\\" + 'x' + CString(".img");
    EXPECT_STREQ(s, "C:\\x.img");
    s += " ";
    s += CString('-', 3);
    EXPECT_STREQ(s, "C:\\x.img ---");
    EXPECT_EQ(s.Replace("-", "+="), 3);
    EXPECT_STREQ(s, "C:\\x.img +=+=+=");
    EXPECT_EQ(s.Remove('='), 3);
    EXPECT_EQ(s.Delete(0, 3), 9);
    EXPECT_STREQ(s, "x.img +++");
    s.Insert(0, "[");
    EXPECT_STREQ(s, "[x.img +++");
    CString t("  \tpadded \n");
    EXPECT_STREQ(t.Trim(), "padded");
    CString u("xxabcxx");
    EXPECT_STREQ(u.TrimLeft('x'), "abcxx");
    EXPECT_STREQ(u.TrimRight("x"), "abc");
    EXPECT_STREQ(u.MakeUpper(), "ABC");
    EXPECT_STREQ(u.MakeReverse(), "CBA");
    int at = 0;
    CString list("E:|path|1");
    EXPECT_STREQ(list.Tokenize("|", at), "E:");
    EXPECT_STREQ(list.Tokenize("|", at), "path");
    EXPECT_STREQ(list.Tokenize("|", at), "1");
    EXPECT_TRUE(list.Tokenize("|", at).IsEmpty());
    EXPECT_EQ(at, -1);
}

TEST(CStringBuffer, GetBufferAndReleaseBuffer)
{
    CString s("abc");
    char* buffer = s.GetBuffer(260);
    EXPECT_STREQ(buffer, "abc");
    strcpy(buffer, "C:\\a much longer path\\disk.img");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "C:\\a much longer path\\disk.img");
    EXPECT_EQ(s.GetLength(), 30);
    buffer = s.GetBuffer(0);
    buffer[2] = '/';
    s.ReleaseBuffer(4);  // an explicit length cuts the text
    EXPECT_STREQ(s, "C:/a");
    GetModuleFileNameA(nullptr, s.GetBuffer(MAX_PATH), MAX_PATH);
    s.ReleaseBuffer();
    EXPECT_GT(s.GetLength(), 0);
    EXPECT_EQ(s.Find('\0'), -1);
}

TEST(Geometry, RectPointAndSize)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));
    r.DeflateRect(5, 10);
    EXPECT_EQ(r, CRect(15, 30, 105, 60));
    r.OffsetRect(CPoint(-15, -30));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(r.Size(), CSize(90, 30));
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20);
    EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
    CPoint p(static_cast<LPARAM>(MAKELPARAM(-3, 7)));
    EXPECT_EQ(p, CPoint(-3, 7));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    CRect inverted(10, 10, 0, 0);
    inverted.NormalizeRect();
    EXPECT_EQ(inverted, CRect(0, 0, 10, 10));
}

TEST(Arrays, GrowInsertRemoveAndTypedArrays)
{
    CArray<int, int> numbers;
    EXPECT_EQ(numbers.Add(3), 0);
    EXPECT_EQ(numbers.Add(5), 1);
    numbers.InsertAt(1, 4);
    numbers.SetAtGrow(5, 9);
    ASSERT_EQ(numbers.GetSize(), 6);
    EXPECT_EQ(numbers[1], 4);
    EXPECT_EQ(numbers[4], 0);  // grown elements are value-initialised
    numbers.RemoveAt(3, 2);
    EXPECT_EQ(numbers.GetSize(), 4);
    EXPECT_EQ(numbers.GetUpperBound(), 3);
    EXPECT_EQ(numbers[3], 9);
    CStringArray texts;
    texts.Add("E:");
    texts.Add(CString("path"));
    CStringArray copy;
    copy.Copy(texts);
    copy.Append(texts);
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_STREQ(copy[3], "path");
    copy.RemoveAll();
    EXPECT_TRUE(copy.IsEmpty());
}

class CShape : public CObject {
    DECLARE_DYNCREATE(CShape)
};
IMPLEMENT_DYNCREATE(CShape, CObject)

class CSquare : public CShape {
    DECLARE_DYNAMIC(CSquare)
};
IMPLEMENT_DYNAMIC(CSquare, CShape)

TEST(RuntimeClasses, KindDownCastAndCreation)
{
    CSquare square;
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(square.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(CShape().IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_STREQ(square.GetRuntimeClass()->m_lpszClassName, "CSquare");
    CObject* object = &square;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, object), &square);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CWnd, object), nullptr);
    CObject* made = RUNTIME_CLASS(CShape)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CShape)));
    delete made;
    EXPECT_EQ(RUNTIME_CLASS(CSquare)->CreateObject(), nullptr);  // not creatable by class
    EXPECT_TRUE(RUNTIME_CLASS(CDialog)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
}

}  // namespace

namespace {

TEST(GenericText, RuntimeConversionsAndComparisons)
{
    struct Case {
        const char* text;
        long long value;
    } cases[] = {
        {"1440", 1440},
        {"  -12x", -12},
        {"+7", 7},
        {"", 0},
        {"kB", 0},
        {"99999999999999999999", LLONG_MAX},
        {"4294967296", 4294967296LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_ttoi64(c.text), c.value) << c.text;
    EXPECT_EQ(_tcsicmp("MB", "mb"), 0);
    EXPECT_LT(_tcsicmp("kB", "MB"), 0);
    EXPECT_EQ(_tcsnicmp("Image File1", "IMAGE FILE2", 10), 0);
    EXPECT_NE(_tcsnicmp("Image File1", "IMAGE FILE2", 11), 0);
}

}  // namespace
