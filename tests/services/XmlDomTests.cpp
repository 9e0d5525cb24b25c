/*
 * Exercises XMLDOMCLTYPE: building and saving a document, loading one from text or disk, and
 * reading names, types, attributes and typed values. It also covers walking the elements with
 * DONODELIST, which calls the virtual TAKENODE for each element and acts on its answer. Nodes and
 * lists are integer handles got from GETNODELIST and GETNODE, with positions starting at 1, and
 * released by FREENODE and FREENODELIST, which zero them. Failures return 3 and set ERRSTR; in
 * debug mode, errors and VIEWXML show dialogs. Loading must refuse entity declarations, external
 * DTDs and named pipes, and a walk must survive a TAKENODE that ends its document or object.
 */
#include <gtest/gtest.h>

#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "services/XmlDom.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

namespace {

// Records every element the walk hands over and aborts at the n-th.
struct Recorder : XMLDOMCLTYPE {
    // 0 never matches because seen holds at least one entry after the append, so the walk runs to
    // the end.
    int abortAt = 0;
    QStringList seen;
    std::uint8_t TAKENODE(std::int32_t, const QString& name, std::int32_t type, const QString& dataType,
                          const QString& parent) override
    {
        // Recorded as parent/name:dataType:nodeType.
        seen << QStringLiteral("%1/%2:%3:%4").arg(parent, name, dataType).arg(type);
        // 3 asks the walk to abort, and 0 lets it go on.
        return seen.size() == abortAt ? 3 : 0;
    }
};

// Root r holds a, which has two attributes and the children b (typed int) and c, then d (typed
// bin.hex) and a comment. The dt prefix carries the types.
const char* const kSample = "<?xml version='1.0'?>\n"
                            "<r xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                            "<a id=\"1\" kind=\"x\"><b dt:dt=\"int\">42</b><c/></a>"
                            "<d dt:dt=\"bin.hex\">00ff10</d><!-- note --></r>";

} // namespace

TEST(XmlDom, BuildSaveAndReload)
{
    testsupport::TempFolder dir;
    XMLDOMCLTYPE x;
    ASSERT_EQ(x.INIT(0), 0);
    ASSERT_EQ(x.CREATENEWDOMDOCUMENT(), 0);
    // The trailing blanks are clipped, so the saved root is r.
    ASSERT_EQ(x.CREATEROOTNODE(QStringLiteral("r  ")), 0);
    std::int32_t c = 0, when = 0, bin = 0;
    // An empty data type adds no dt attribute, as the saved <c>x</c> shows.
    ASSERT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("c"), QString(), c), 0);
    ASSERT_EQ(x.ADDTEXTDATA(c, QStringLiteral("x")), 0);
    ASSERT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("when"), QStringLiteral("dateTime"), when), 0);
    const int day = vrt::dayFromDate(QDate(2025, 3, 9));
    // 4567801 is saved as 12:41:18: 12*3600+41*60+18 = 45678 seconds, times 100, plus 1. The
    // reload returns 4567801 exactly.
    ASSERT_EQ(x.ADDDATETIMEDATA(when, day, 4567801), 0);
    ASSERT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("bin"), QString(), bin), 0);
    // Five bytes including a zero, 0xFF and markup characters, all of which must come back
    // unchanged.
    ASSERT_EQ(x.ADDBINARYDATA(bin, QByteArray("\x00\x01\xFF<&", 5), 5), 0);
    std::int32_t text = 0;
    ASSERT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("t"), QString(), text), 0);
    ASSERT_EQ(x.ADDTEXTDATA(text, QStringLiteral("Šibenik <&> \"č\"")), 0);
    // A file already at the path is overwritten.
    dir.write("out.xml", "old");
    ASSERT_EQ(x.SAVETODISK(dir.file("out.xml")), 0);

    const QByteArray saved = dir.read("out.xml");
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\"?>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<r xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<c>x</c>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<when dt:dt=\"dateTime\">2025-03-09T12:41:18</when>")) << saved.toStdString();
    // Non-ASCII text is saved as UTF-8, with < & and > escaped.
    EXPECT_TRUE(saved.contains("\xC5\xA0ibenik &lt;&amp;&gt;")) << saved.toStdString();

    XMLDOMCLTYPE y;
    y.INIT(0);
    ASSERT_EQ(y.LOADFROMDISK(dir.file("out.xml")), 0);
    std::int32_t list = 0, count = 0, node = 0;
    // ROOTELEMENT is filled by loading. Its four children c, when, bin and t sit at positions 1 to
    // 4.
    ASSERT_EQ(y.GETNODELIST(list, count, y.ROOTELEMENT), 0);
    ASSERT_EQ(count, 4);
    std::uint8_t error = 9;
    ASSERT_EQ(y.GETNODE(list, 2, node), 0);
    std::int32_t date = 0, time = 0;
    ASSERT_EQ(y.GETDATETIMEDATA(node, date, time), 0);
    EXPECT_EQ(date, day);
    EXPECT_EQ(time, 4567801);
    // Each node handle is freed before GETNODE reuses the variable.
    y.FREENODE(node);
    ASSERT_EQ(y.GETNODE(list, 3, node), 0);
    EXPECT_EQ(y.GETBINDATA(node, error), QByteArray("\x00\x01\xFF<&", 5));
    EXPECT_EQ(error, 0);
    y.FREENODE(node);
    ASSERT_EQ(y.GETNODE(list, 4, node), 0);
    EXPECT_EQ(y.GETTEXTDATA(node, error), QStringLiteral("Šibenik <&> \"č\""));
    EXPECT_EQ(error, 0);
    y.FREENODE(node);
    EXPECT_EQ(node, 0);
    y.FREENODELIST(list);
    EXPECT_EQ(list, 0);
    // A freed list handle is refused with 3.
    EXPECT_EQ(y.GETNODE(list, 1, node), 3);
}

TEST(XmlDom, ReadsNamesTypesAttributesAndValues)
{
    XMLDOMCLTYPE x;
    x.INIT(0);
    ASSERT_EQ(x.LOADFROMTEXT(QString::fromLatin1(kSample)), 0);
    std::int32_t list = 0, count = 0, a = 0, b = 0, d = 0, comment = 0;
    ASSERT_EQ(x.GETNODELIST(list, count, x.ROOTELEMENT), 0);
    // The comment counts as a child, so the root has three: a, d and the comment.
    ASSERT_EQ(count, 3);
    // Positions run from 1 to count, and both 0 and 4 answer 5.
    EXPECT_EQ(x.GETNODE(list, 0, a), 5);
    EXPECT_EQ(x.GETNODE(list, 4, a), 5);
    ASSERT_EQ(x.GETNODE(list, 1, a), 0);
    ASSERT_EQ(x.GETNODE(list, 2, d), 0);
    ASSERT_EQ(x.GETNODE(list, 3, comment), 0);

    QString name, type;
    std::int32_t nodeType = 0;
    // An element without dt:dt reports "No type". nodeType 1 is an element and 8 a comment; for a
    // comment GETNODENAME answers 5.
    ASSERT_EQ(x.GETNODENAME(a, name, &type, nodeType), 0);
    EXPECT_EQ(name, QStringLiteral("a"));
    EXPECT_EQ(type, QStringLiteral("No type"));
    EXPECT_EQ(nodeType, 1);
    EXPECT_EQ(x.GETNODENAME(comment, name, &type, nodeType), 5);
    EXPECT_EQ(nodeType, 8);
    // A zero handle fails with 3, and the type pointer may be null.
    EXPECT_EQ(x.GETNODENAME(0, name, nullptr, nodeType), 3);
    EXPECT_EQ(x.ERRSTR, QStringLiteral("GetNodeName called with a null pointer - cannot read xml file."));

    XMLATTRIBUTEQTYPE attrs;
    // Attributes come in document order.
    ASSERT_EQ(x.GETATTRIBUTES(a, attrs), 0);
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(attrs[0].name, QStringLiteral("id"));
    EXPECT_EQ(attrs[1].value, QStringLiteral("x"));
    x.FREEATTRIBUTEQ(attrs);
    EXPECT_TRUE(attrs.empty());

    std::int32_t inner = 0, innerCount = 0;
    ASSERT_EQ(x.GETNODELIST(inner, innerCount, a), 0);
    ASSERT_EQ(x.GETNODE(inner, 1, b), 0);
    std::uint8_t error = 9;
    ASSERT_EQ(x.GETNODENAME(b, name, &type, nodeType), 0);
    EXPECT_EQ(type, QStringLiteral("int"));
    EXPECT_EQ(x.GETTEXTDATA(b, error), QStringLiteral("42"));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(x.GETUNTYPEDDATA(b, error), QStringLiteral("42"));
    EXPECT_EQ(error, 0);
    // Binary data is read only from bin.hex elements. b gives empty data and 3, while d's hex text
    // decodes to three bytes.
    EXPECT_EQ(x.GETBINDATA(b, error), QByteArray());
    EXPECT_EQ(error, 3);
    EXPECT_EQ(x.GETBINDATA(d, error), QByteArray("\x00\xFF\x10", 3));
    EXPECT_EQ(error, 0);
    // Cleared so that the message checked comes from this call.
    x.ERRSTR.clear();
    // a has only element children, so it has no text to read.
    EXPECT_EQ(x.GETUNTYPEDDATA(a, error), QString());
    EXPECT_EQ(error, 3);
    EXPECT_EQ(x.ERRSTR, QStringLiteral("Unable to get child text nodes"));
}

TEST(XmlDom, WalkVisitsElementsInOrderAndStopsOnAbort)
{
    struct Case {
        int abortAt;
        QStringList seen;
        int result;
        const char* error;
    };
    // The walk is depth first in document order, skips the comment, and starts at the root with
    // the parent name "top". Returning 3 at the third element, b, ends the whole walk even though
    // b sits inside a. The walk then returns 3 and sets "User Abort".
    const Case cases[] = {
        {0,
         {QStringLiteral("top/r:No type:1"), QStringLiteral("r/a:No type:1"), QStringLiteral("a/b:int:1"),
          QStringLiteral("a/c:No type:1"), QStringLiteral("r/d:bin.hex:1")},
         0, ""},
        // The nested element aborts the whole walk.
        {3, {QStringLiteral("top/r:No type:1"), QStringLiteral("r/a:No type:1"), QStringLiteral("a/b:int:1")}, 3,
         "User Abort"},
        {2, {QStringLiteral("top/r:No type:1"), QStringLiteral("r/a:No type:1")}, 3, "User Abort"},
    };
    for (const Case& c : cases) {
        Recorder x;
        x.INIT(0);
        ASSERT_EQ(x.LOADFROMTEXT(QString::fromLatin1(kSample)), 0);
        x.abortAt = c.abortAt;
        EXPECT_EQ(x.DONODELIST(0, QStringLiteral("top")), c.result) << c.abortAt;
        EXPECT_EQ(x.seen, c.seen) << c.abortAt;
        EXPECT_EQ(x.ERRSTR, QString::fromLatin1(c.error)) << c.abortAt;
    }
}

// An answer other than 0 and 3 passes over the element's children and goes on with the next.
TEST(XmlDom, AnOtherAnswerPassesOverTheChildren)
{
    struct Skipping : Recorder {
        std::uint8_t TAKENODE(std::int32_t node, const QString& name, std::int32_t type, const QString& dataType,
                              const QString& parent) override
        {
            // The element is recorded first, so the missing children show in seen.
            Recorder::TAKENODE(node, name, type, dataType, parent);
            // Here 5 on a drops b and c, while d is still visited and the walk returns 0 with no
            // error.
            return name == QLatin1String("a") ? 5 : 0;
        }
    } x;
    x.INIT(0);
    ASSERT_EQ(x.LOADFROMTEXT(QString::fromLatin1(kSample)), 0);
    EXPECT_EQ(x.DONODELIST(0, QStringLiteral("top")), 0);
    EXPECT_EQ(x.seen, QStringList({"top/r:No type:1", "r/a:No type:1", "r/d:bin.hex:1"}));
    EXPECT_EQ(x.ERRSTR, QString());
}

// A data type the namespace does not have is refused, and no element is added.
TEST(XmlDom, AnUnknownDataTypeIsRefused)
{
    XMLDOMCLTYPE x;
    ASSERT_EQ(x.INIT(0), 0);
    ASSERT_EQ(x.CREATENEWDOMDOCUMENT(), 0);
    ASSERT_EQ(x.CREATEROOTNODE(QStringLiteral("r")), 0);
    std::int32_t e = 0;
    EXPECT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("n"), QStringLiteral("nonsense"), e), 3);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(x.ERRSTR, QStringLiteral("Error adding to the xml document. The document is incomplete."));
    std::int32_t list = 0, count = -1;
    ASSERT_EQ(x.GETNODELIST(list, count, x.ROOTELEMENT), 0);
    EXPECT_EQ(count, 0);
    x.ERRSTR.clear();
    // The same call with the known type i4 succeeds after the failure.
    EXPECT_EQ(x.ADDCHILDNODE(x.ROOTELEMENT, QStringLiteral("n"), QStringLiteral("i4"), e), 0);
}

TEST(XmlDom, DateTimeChecks)
{
    struct Case {
        const char* text;
        int result;
    };
    // The text must be exactly YYYY-MM-DDTHH:MM:SS and a real date and time. A short seconds
    // field, letters, month 13, February 30, hour 24 and year 1700 all fail.
    const Case cases[] = {
        {"2025-03-09T12:41:18", 0},
        {"2025-03-09T12:41:1", 3},
        {"abcdefghij klmnopqr", 3},
        {"2025-13-09T12:41:18", 3},
        {"2025-02-30T12:41:18", 3},
        {"2025-03-09T24:41:18", 3},
        {"1700-03-09T12:41:18", 3},
    };
    for (const Case& c : cases) {
        XMLDOMCLTYPE x;
        x.INIT(0);
        ASSERT_EQ(x.LOADFROMTEXT(QStringLiteral("<r>%1</r>").arg(QString::fromLatin1(c.text))), 0);
        std::int32_t date = -1, time = -1;
        EXPECT_EQ(x.GETDATETIMEDATA(x.ROOTELEMENT, date, time), c.result) << c.text;
        if (c.result != 0) {
            EXPECT_EQ(x.ERRSTR, QStringLiteral("Invalid date time format")) << c.text;
            // Failures zero date and time, overwriting the -1 set beforehand.
            EXPECT_EQ(date, 0);
            EXPECT_EQ(time, 0);
        }
    }
    XMLDOMCLTYPE x;
    x.INIT(0);
    ASSERT_EQ(x.LOADFROMTEXT(QStringLiteral("<r/>")), 0);
    std::int32_t date = 0, time = 0;
    // An element with no text answers 5.
    EXPECT_EQ(x.GETDATETIMEDATA(x.ROOTELEMENT, date, time), 5);
    // A date of 0 is treated as missing and refused with 3.
    EXPECT_EQ(x.ADDDATETIMEDATA(x.ROOTELEMENT, 0, 100), 3);
    EXPECT_EQ(x.ERRSTR, QStringLiteral("Both a date and time is required for adding to the xml document."));
}

TEST(XmlDom, LoadFailuresAndRefusedDocuments)
{
    testsupport::TempFolder dir;
    dir.write("secret.txt", "top secret");
    struct Case {
        const char* what;
        QString text;
    };
    // All four are refused: a broken document, any entity declaration, an external entity naming a
    // local file and an external DTD. The XMLTEXT check shows the file's text never enters the
    // document, and ROOTELEMENT stays 0.
    const Case cases[] = {
        {"not well formed", QStringLiteral("<r><a></r>")},
        {"internal entity", QStringLiteral("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">]><r>&a;</r>")},
        {"external entity", QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%1\">]><r>&x;</r>").arg(dir.file("secret.txt"))},
        {"external DTD", QStringLiteral("<!DOCTYPE r SYSTEM \"http://example.invalid/r.dtd\"><r/>")},
    };
    for (const Case& c : cases) {
        XMLDOMCLTYPE x;
        x.INIT(0);
        EXPECT_EQ(x.LOADFROMTEXT(c.text), 3) << c.what;
        EXPECT_TRUE(x.ERRSTR.startsWith(QStringLiteral("Loading the xml document failed : "))) << c.what;
        EXPECT_FALSE(x.XMLTEXT().contains(QStringLiteral("secret"))) << c.what;
        EXPECT_EQ(x.ROOTELEMENT, 0) << c.what;
    }
    // A plain document type is harmless.
    XMLDOMCLTYPE ok;
    ok.INIT(0);
    // A DOCTYPE without declarations, together with a predefined entity, loads.
    EXPECT_EQ(ok.LOADFROMTEXT(QStringLiteral("<!DOCTYPE r><r>&amp;</r>")), 0);

    XMLDOMCLTYPE missing;
    missing.INIT(0);
    EXPECT_EQ(missing.LOADFROMDISK(dir.file("missing.xml")), 3);
    EXPECT_TRUE(missing.ERRSTR.startsWith(QStringLiteral("Loading the xml document failed : ")));
    // The message carries a reason after the prefix, and loading does not create the file.
    EXPECT_GT(missing.ERRSTR.size(), QStringLiteral("Loading the xml document failed : ").size());
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.xml")));
    // A FIFO under the name is refused at once, never waited on for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.xml")).constData(), 0600), 0);
    XMLDOMCLTYPE pipe;
    pipe.INIT(0);
    EXPECT_EQ(pipe.LOADFROMDISK(dir.file("pipe.xml")), 3);
    EXPECT_TRUE(pipe.ERRSTR.startsWith(QStringLiteral("Loading the xml document failed : ")));
    // Events are not available, so the call returns 3 with a fixed message.
    EXPECT_EQ(missing.ACTIVATEDOMEVENTS(), 3);
    EXPECT_EQ(missing.ERRSTR, QStringLiteral("Unable to connect to XMLDom - Events not available."));
}

TEST(XmlDom, DebugModeShowsErrorsAndTheDocument)
{
    vrt::resetHooks();
    testsupport::presenter().clear();
    XMLDOMCLTYPE x;
    // INIT(1) turns debug mode on, so errors and VIEWXML appear as dialogs; the successful load
    // shows none.
    x.INIT(1);
    x.LOADFROMTEXT(QStringLiteral("<r/>"));
    x.VIEWXML();
    std::int32_t none = 0;
    // 12345 is no handle, so the add fails and shows its message.
    x.ADDCHILDNODE(12345, QStringLiteral("c"), QString(), none);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, QStringLiteral("xml"));
    // The shown document is serialised with a space before />.
    EXPECT_TRUE(calls[0].text.contains(QStringLiteral("<r />"))) << calls[0].text.toStdString();
    EXPECT_EQ(calls[1].text, QStringLiteral("Error adding to the xml document. The document is incomplete."));
}

// A TAKENODE that ends the document it is walked over (KILL, loading another, or deleting its
// object) stops the walk: nothing of what went is read, and what is left answers as a new
// document does.
TEST(XmlDom, ATakeNodeMayEndTheDocumentOrItsObject)
{
    // Each way TAKENODE can end the document while the walk is inside it.
    enum class Ends { Kill, LoadAnother, DeleteObject };
    for (const Ends ends : {Ends::Kill, Ends::LoadAnother, Ends::DeleteObject}) {
        SCOPED_TRACE(int(ends));
        struct Ending : Recorder {
            Ends ends = Ends::Kill;
            bool* deleted = nullptr;
            std::uint8_t TAKENODE(std::int32_t node, const QString& name, std::int32_t type, const QString& dataType,
                                  const QString& parent) override
            {
                Recorder::TAKENODE(node, name, type, dataType, parent);
                if (name != QLatin1String("a"))
                    return 0;
                switch (ends) {
                case Ends::Kill: KILL(); break;
                case Ends::LoadAnother: LOADFROMTEXT(QStringLiteral("<drugi><č/></drugi>")); break;
                // The flag is set before delete this, because the object's members die with it.
                case Ends::DeleteObject: *deleted = true; delete this; break;
                }
                return 0;
            }
        };
        bool deleted = false;
        auto* x = new Ending;
        x->ends = ends;
        x->deleted = &deleted;
        x->INIT(0);
        ASSERT_EQ(x->LOADFROMTEXT(QString::fromLatin1(kSample)), 0);
        // Every ending returns 3 from the walk, with only r and a recorded.
        EXPECT_EQ(x->DONODELIST(0, QStringLiteral("top")), 3);
        EXPECT_EQ(deleted, ends == Ends::DeleteObject);
        // x is gone, so nothing more is read from it.
        if (deleted)
            continue;
        EXPECT_EQ(x->seen, QStringList({"top/r:No type:1", "r/a:No type:1"}));
        x->seen.clear();
        // The document that is there now walks whole.
        EXPECT_EQ(x->DONODELIST(0, QStringLiteral("top")), ends == Ends::Kill ? 3 : 0);
        EXPECT_EQ(x->seen, ends == Ends::Kill ? QStringList() : QStringList({"top/drugi:No type:1", "drugi/č:No type:1"}));
        delete x;
    }
}
