// Office files and XML from elsewhere are read within bounds: a hostile file is refused with
// a message, in time and memory in proportion to its size, and deep documents are written
// in a size that grows only with them.
#include "services/MsExcelClass.h"
#include "services/MsWordClass.h"
#include "services/OfficePackage.h"
#include "services/XmlDom.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

QByteArray repeated(const char* piece, qsizetype times)
{
    QByteArray out;
    out.reserve(qsizetype(std::strlen(piece)) * times);
    for (qsizetype i = 0; i < times; ++i)
        out += piece;
    return out;
}

QByteArray nested(const char* open, const char* close, qsizetype depth) { return repeated(open, depth) + repeated(close, depth); }

const char* const Entities = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";

// A package of the given kind whose main part is `main`.
void writeDocx(const QString& path, const QByteArray& main)
{
    office::Package p;
    p.put("[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    p.put("word/document.xml", main);
    QString error;
    ASSERT_TRUE(office::writePackage(path, p, false, &error)) << error.toStdString();
}

void writeXlsx(const QString& path, const QByteArray& sheet)
{
    office::Package p;
    p.put("[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    p.put("xl/workbook.xml", "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    p.put("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    p.put("xl/worksheets/sheet1.xml", sheet);
    QString error;
    ASSERT_TRUE(office::writePackage(path, p, false, &error)) << error.toStdString();
}

const QByteArray WordOpen = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
const QByteArray WordClose = "</w:body></w:document>";
const QByteArray SheetOpen = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>";
const QByteArray SheetClose = "</is></c></row></sheetData></worksheet>";

struct Hostile {
    const char* what;
    std::function<void(const QString&)> make;
    const char* said; // a piece of the message that refuses it
};

void writeFile(const QString& path, const QByteArray& content)
{
    QFile o(path);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly)) << path.toStdString();
    o.write(content);
}

// Makes each case's file ("hostile<n>.<suffix>") and has `open` read it within a minute.
// `open` checks what it may and answers the message that refused the file.
void expectRefused(const std::vector<Hostile>& cases, const char* suffix, const char* reading,
                   const std::function<QString(const QString&)>& open)
{
    testsupport::TempFolder folder;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString path = folder.file(QString("hostile%1.%2").arg(i).arg(QLatin1String(suffix)));
        cases[i].make(path);
        testsupport::Watchdog watchdog(60s, std::string(reading) + " with " + cases[i].what);
        const QString said = open(path);
        EXPECT_TRUE(said.contains(cases[i].said)) << said.toStdString();
    }
}

} // namespace

TEST(OfficeBounds, HostileDocumentsAreRefusedWithAMessage)
{
    const std::vector<Hostile> cases = {
        {"paragraphs nested 100,000 deep", [](const QString& f) { writeDocx(f, WordOpen + nested("<w:p>", "</w:p>", 100000) + WordClose); }, "deeper than"},
        {"a text part of 40 MB", [](const QString& f) { writeDocx(f, WordOpen + repeated("<w:p/>", qsizetype(6) << 20) + WordClose); }, "larger than"},
        {"an entry that unpacks past its cap", [](const QString& f) { writeDocx(f, QByteArray(qsizetype(70) << 20, ' ')); }, ""},
        {"entity declarations", [](const QString& f) { writeDocx(f, Entities + WordOpen + "<w:p><w:r><w:t>&b;</w:t></w:r></w:p>" + WordClose); }, "document type"},
        {"no package at all", [](const QString& f) { writeFile(f, "PK\x03\x04 not really"); }, "not a document"},
    };
    expectRefused(cases, "docx", "opening a document", [](const QString& path) {
        MSWORDCLASS word;
        word.INIT(nullptr, 50, 1, 1, 0);
        word.OPENDOC(path, 0);
        EXPECT_TRUE(word.failed());
        EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 0);
        return word.lastError();
    });
}

TEST(OfficeBounds, HostileWorkbooksAreRefusedWithAMessage)
{
    const std::vector<Hostile> cases = {
        {"a cell nested 100,000 deep", [](const QString& f) { writeXlsx(f, SheetOpen + nested("<r>", "</r>", 100000) + SheetClose); }, "deeper than"},
        {"a sheet of 40 MB", [](const QString& f) { writeXlsx(f, SheetOpen + repeated("<r/>", 10 << 20) + SheetClose); }, "larger than"},
        {"an entry that unpacks past its cap", [](const QString& f) { writeXlsx(f, QByteArray(qsizetype(70) << 20, ' ')); }, "refused"},
        {"entity declarations", [](const QString& f) { writeXlsx(f, Entities + SheetOpen + "<t>&b;</t>" + SheetClose); }, "document type"},
    };
    expectRefused(cases, "xlsx", "opening a workbook", [](const QString& path) {
        MSEXCELCLASS excel;
        excel.INIT(nullptr, 50, 1, 1, 0);
        excel.OPENFILE(path);
        EXPECT_TRUE(excel.failed());
        return excel.lastError();
    });
}

TEST(OfficeBounds, HostileXmlIsRefusedWithAMessage)
{
    const std::vector<Hostile> cases = {
        {"elements nested 100,000 deep", [](const QString& f) { writeFile(f, nested("<a>", "</a>", 100000)); }, "deeper than"},
        {"a file of 40 MB", [](const QString& f) { writeFile(f, "<r>" + repeated("<a/>", 10 << 20) + "</r>"); }, "larger than"},
        {"entity declarations", [](const QString& f) { writeFile(f, QByteArray(Entities) + "<x>&b;</x>"); }, "Loading the xml document failed"},
    };
    expectRefused(cases, "xml", "loading XML", [](const QString& path) {
        XMLDOMCLTYPE x;
        EXPECT_EQ(x.INIT(0), 0);
        EXPECT_EQ(x.LOADFROMDISK(path), 3);
        return x.ERRSTR;
    });
}

// A document 20,000 levels deep is written in a size that follows its own, not its square;
// a shallow one keeps its indentation.
TEST(OfficeBounds, DeepXmlIsWrittenInItsOwnSize)
{
    testsupport::Watchdog watchdog(60s, "writing a deep XML document");
    for (int depth : {3, 20000}) {
        SCOPED_TRACE(depth);
        XMLDOMCLTYPE x;
        ASSERT_EQ(x.INIT(0), 0);
        ASSERT_EQ(x.CREATENEWDOMDOCUMENT(), 0);
        ASSERT_EQ(x.CREATEROOTNODE(QStringLiteral("r")), 0);
        std::int32_t parent = x.ROOTELEMENT;
        for (int i = 0; i < depth; ++i) {
            std::int32_t child = 0;
            ASSERT_EQ(x.ADDCHILDNODE(parent, QStringLiteral("a"), QString(), child), 0);
            parent = child;
        }
        testsupport::TempFolder dir;
        ASSERT_EQ(x.SAVETODISK(dir.file("deep.xml")), 0);
        const QByteArray saved = dir.read("deep.xml");
        EXPECT_LT(saved.size(), 200 + depth * 12);
        EXPECT_EQ(saved.contains("\n\t\t<a>"), depth == 3);
        EXPECT_LT(x.XMLTEXT().size(), 200 + depth * 12);
    }
}
