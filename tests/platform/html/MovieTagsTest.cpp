/*
 * Feeds whole pages to ScanPage and checks which movie tags it finds, where their values lie and
 * which encoding the page declares. The scan reports positions, so the tests cut each value back
 * out of the same page text, and a wrong offset shows as wrong text. Comparing a tag as one map
 * makes an unexpected part fail just as a missing one does.
 */
#include "platform/html/MovieTags.h"

#include "tag/TagText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace verandel;

namespace {

// The text at each part of the tag a check reads: "data", "type", "copyright", "standby" and
// the params "title", "size", "disposition"; missing parts are left out.
std::map<std::string, std::string> Parts(const std::string& Page, const TMovieTag& T)
{
    // Page must be the very text that was scanned, since In cuts values out of it by position.
    std::map<std::string, std::string> r;
    const std::pair<const char*, const TAttributeValue*> attributes[] = {
        {"data", &T.Data}, {"type", &T.Type}, {"copyright", &T.Copyright}, {"standby", &T.Standby}};
    // Presence decides, not emptiness: data="" still gives an entry, with an empty string, while a
    // tag without the attribute gives none.
    for (const auto& [Name, V] : attributes)
        if (V->Present)
            r[Name] = std::string(V->In(Page));
    // A param has a Present of its own, and its text lies one level deeper, in Value.
    const std::pair<const char*, const TMovieParam*> params[] = {
        {"title", &T.Title}, {"size", &T.Size}, {"disposition", &T.Disposition}};
    for (const auto& [Name, P] : params)
        if (P->Present)
            r[Name] = std::string(P->Value.In(Page));
    return r;
}

} // namespace

// The tag as Verandel writes it, in a Shift_JIS page: every value is found at its bytes, among
// them double-byte characters whose second byte is "\" (ソ, 表) and an escaped quote.
TEST(MovieTags, ComposedTagInShiftJisPage)
{
    // The size is given once but shows up twice in the tag: plain in the size param, and grouped
    // as 123,456 at the end of the standby text.
    const TTagRequest request{mmDirect,
                              "movie/\x83\x5C\x95\x5C.amc",
                              TDataKind::dkDownload,
                              "\x83\x5C\x83\x74\x83\x67 \"new\"",
                              "\x95\x5C\x8E\xA6",
                              123456,
                              true,
                              TVoice::vcMp3};
    const std::string tag = ComposeTagText(request, ',');
    // The tag starts right where this text ends, so its length is the expected offset. The
    // double-byte character and the two CR LF pairs make an offset counted in characters, or after
    // line ends are folded, come out too small.
    const std::string head = "<html><head><meta charset=\"Shift_JIS\"></head><body>\r\n<p>\x83\x5C</p>\r\n";
    const std::string page = head + tag + "</body></html>";
    const TPageScan scan = ScanPage(page);
    ASSERT_EQ(scan.Outcome, THtmlOutcome::hoParsed);
    ASSERT_EQ(scan.Tags.size(), 1u);
    const TMovieTag& t = scan.Tags[0];
    EXPECT_EQ(t.Offset, head.size());
    // Values are the page's own bytes: &quot; stays undecoded in standby.
    const std::map<std::string, std::string> expected = {
        {"data", "movie/\x83\x5C\x95\x5C.amc"},
        {"type", "application/x-mpeg"},
        {"copyright", "no"},
        {"standby", "\x83\x5C\x83\x74\x83\x67 &quot;new&quot; (123,456byte)"},
        {"title", "\x95\x5C\x8E\xA6"},
        {"size", "123456"},
        {"disposition", "devdl1bm"},
    };
    EXPECT_EQ(Parts(page, t), expected);
    // Quote is 0 for a value written without quotes, otherwise the quote character itself.
    EXPECT_EQ(t.Data.Quote, 0);
    EXPECT_EQ(t.Standby.Quote, '"');
    ASSERT_TRUE(scan.Declared);
    EXPECT_EQ(scan.Declared->Label, "Shift_JIS");
    // Both offsets point at the "<" that opens the element, not at the value inside it.
    EXPECT_EQ(page.compare(scan.Declared->Offset, 5, "<meta"), 0);
    EXPECT_EQ(page.compare(t.Size.Offset, 6, "<param"), 0);
}

// Tags holds one map for each expected tag, in the order the scan returns them; an empty list
// means that nothing may be found.
struct TScanCase {
    const char* Name;
    std::string Page;
    std::vector<std::map<std::string, std::string>> Tags;
};

// Tags as people edit them, and markup that only mentions one.
TEST(MovieTags, HandEditedTags)
{
    // An object counts by its type or by a data name ending in .amc, in either letter case. A
    // query or fragment after the name is ignored, so M/C.AMC?x=1#f is found and x.amc.txt is not.
    // Values keep their case and blanks, though names and types are matched without regard to
    // them.
    const std::vector<TScanCase> cases = {
        {"reordered, single quotes",
         "<object standby='Clip (1,234byte)' copyright='no' type='application/x-mpeg' data='m/c.amc'>"
         "<param value='Clip' name='title'><param valuetype=data value='1234' name=size></object>",
         {{{"data", "m/c.amc"},
           {"type", "application/x-mpeg"},
           {"copyright", "no"},
           {"standby", "Clip (1,234byte)"},
           {"title", "Clip"},
           {"size", "1234"}}}},
        {"upper case",
         "<OBJECT DATA=M/C.AMC TYPE=\"APPLICATION/X-MPEG\" COPYRIGHT=YES>\n<PARAM NAME=\"Size\" VALUE=\"12\">"
         "<PARAM NAME=DISPOSITION VALUE=DEVDL2N></OBJECT>",
         {{{"data", "M/C.AMC"},
           {"type", "APPLICATION/X-MPEG"},
           {"copyright", "YES"},
           {"size", "12"},
           {"disposition", "DEVDL2N"}}}},
        {"extra attributes, several lines",
         "<object id=x\n  class=\"y\"\n\tdata=\"m/c.amc\"\r\n width=1 type=\"application/x-mpeg\" hidden>"
         "<param name=title value=\"T\" id=p></object>",
         {{{"data", "m/c.amc"}, {"type", "application/x-mpeg"}, {"title", "T"}}}},
        {"two on one line",
         "<object data=a.amc></object> <object data=b.amc><param name=size value=2></object>",
         {{{"data", "a.amc"}}, {{"data", "b.amc"}, {"size", "2"}}}},
        {"a movie named with a query and fragment",
         "<object data=\"M/C.AMC?x=1#f\"></object><object data=\"x.amc.txt\"></object>",
         {{{"data", "M/C.AMC?x=1#f"}}}},
        {"type alone, with blanks",
         "<object type=\" application/x-mpeg \" data=\"\"></object>",
         {{{"type", " application/x-mpeg "}, {"data", ""}}}},
        {"mentions only",
         "<!-- <object data=a.amc type=application/x-mpeg> --><script>var s = '<object data=b.amc>';</script>"
         "<textarea><object data=c.amc></textarea><title><object data=d.amc></title>"
         "<object data=e.swf type=application/x-shockwave-flash></object><p data=f.amc>",
         {}},
        {"nested: each param belongs to its own object",
         "<object data=a.amc><param name=size value=1><object data=b.amc><param name=size value=2>"
         "<param name=title value=B></object><param name=title value=A></object>",
         {{{"data", "a.amc"}, {"size", "1"}, {"title", "A"}}, {{"data", "b.amc"}, {"size", "2"}, {"title", "B"}}}},
        {"the first param of a name counts",
         "<object data=a.amc><param name=size value=1><param name=SIZE value=2></object><param name=title value=x>",
         {{{"data", "a.amc"}, {"size", "1"}}}},
        {"in a table, moved before it by the parser",
         "<table><tr><td>x</td></tr><object data=b.amc></object></table><object data=c.amc></object>",
         {{{"data", "b.amc"}}, {{"data", "c.amc"}}}},
    };
    for (const TScanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPageScan scan = ScanPage(c.Page);
        // The loop below indexes the scan's tags by the expected count, so a mismatch has to stop
        // the test here.
        ASSERT_EQ(scan.Tags.size(), c.Tags.size());
        for (std::size_t i = 0; i < c.Tags.size(); ++i)
            EXPECT_EQ(Parts(c.Page, scan.Tags[i]), c.Tags[i]) << "tag " << i;
    }
}

// An attribute without "=" has no value to replace; an empty quoted one has a place.
TEST(MovieTags, ValuesWithoutBytes)
{
    const std::string page = "<object data=a.amc copyright><param name=size value=\"\"></object>";
    const TPageScan scan = ScanPage(page);
    ASSERT_EQ(scan.Tags.size(), 1u);
    const TMovieTag& t = scan.Tags[0];
    EXPECT_TRUE(t.Copyright.Present);
    // An empty span alone can't tell a bare attribute from an empty quoted value; Assigned does.
    EXPECT_FALSE(t.Copyright.Assigned);
    EXPECT_EQ(t.Copyright.Begin, t.Copyright.End);
    EXPECT_TRUE(t.Size.Value.Assigned);
    // The quotes open at byte 52, so the value begins and ends at 53, between them, where new text
    // can be inserted.
    EXPECT_EQ(t.Size.Value.Begin, page.find("\"\"") + 1);
    EXPECT_EQ(t.Size.Value.End, t.Size.Value.Begin);
    EXPECT_FALSE(t.Standby.Present);
    EXPECT_FALSE(t.Title.Present);
}

// The first meta that declares an encoding, in either form; one that declares none is passed.
TEST(MovieTags, Declarations)
{
    // The label is kept as written, blanks included, but without quotes inside content. A refresh
    // meta is passed over even though its content has a charset, and a commented-out meta is no
    // element. An empty label stands for no declaration.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">", "EUC-JP"},
        {"<META HTTP-EQUIV=content-type CONTENT=\"text/html;charset='utf-8'\"><meta charset=sjis>", "utf-8"},
        {"<meta name=viewport content=\"width=device-width\"><meta charset=' x-sjis '>", " x-sjis "},
        {"<meta http-equiv=refresh content=\"0; charset=utf-8\"><body><meta charset=euc-jp>", "euc-jp"},
        {"<!-- <meta charset=utf-8> --><p>", ""},
    };
    for (const auto& [Page, Label] : cases) {
        SCOPED_TRACE(Page);
        const TPageScan scan = ScanPage(Page);
        if (Label.empty()) {
            EXPECT_FALSE(scan.Declared);
            // Declared holds nothing here, so the checks below must not read it.
            continue;
        }
        ASSERT_TRUE(scan.Declared);
        EXPECT_EQ(scan.Declared->Label, Label);
        // One case writes the element as <META, so the bytes are lowered before comparing. The
        // cast matters because tolower is undefined for negative char values.
        std::string start = Page.substr(scan.Declared->Offset, 5);
        for (char& c : start)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(start, "<meta");
    }
}
