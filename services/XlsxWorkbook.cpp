// The workbook's package: its parts read and written, its sheets listed, added and removed.
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "services/OfficePackage.h"

namespace office {

using namespace xlsx;

namespace {

const char* const SheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const SheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// Name and bytes of each part of a new one-sheet workbook, in the order create() lists them. The
// styles part must stay at index 4, because load() takes SkeletonEntries[4][1] as the plain styles
// for a workbook that links none.
const char* const SkeletonEntries[][2] = {
    {"[Content_Types].xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
     "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
     "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
     "</Types>"},
    {"_rels/.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
     "</Relationships>"},
    {"xl/workbook.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
     "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
     "</Relationships>"},
    {"xl/styles.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
     "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
     "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
     "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
     "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
     "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
     "</styleSheet>"},
    {"xl/worksheets/sheet1.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
};

// The body of every sheet addSheet makes: a worksheet with an empty sheetData, the same as the
// skeleton's sheet1.xml.
const char* const EmptySheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";

} // namespace

XlsxWorkbook::XlsxWorkbook() = default;
XlsxWorkbook::~XlsxWorkbook() = default;

// Keeps the message for error() and returns false, so callers can end with `return fail(...)`.
bool XlsxWorkbook::fail(const QString& text)
{
    m_error = text;
    return false;
}

// Builds the workbook from the skeleton parts and runs load() over them, so a new workbook is
// parsed the same way as an opened file. Path and stamp are cleared afterwards, leaving it with no
// file of its own until saveAs.
void XlsxWorkbook::create()
{
    m_entries.clear();
    m_order.clear();
    for (const auto& e : SkeletonEntries) {
        m_order.push_back(QString::fromLatin1(e[0]));
        m_entries[QString::fromLatin1(e[0])] = QByteArray(e[1]);
    }
    // The result is ignored here; the skeleton holds a workbook, its relationships, content types,
    // a linked worksheet and styles, which covers each check load makes.
    load();
    m_path.clear();
    m_readAs.clear();
    m_modified = false;
}

bool XlsxWorkbook::open(const QString& path, bool asTemplate)
{
    // Every piece of state is reset before reading, so a failed open leaves no sheets and isOpen()
    // false rather than the previous workbook.
    m_path.clear();
    m_readAs.clear();
    m_modified = false;
    m_entries.clear();
    m_order.clear();
    m_sheets.clear();
    // Stamped before it is read: a save meanwhile shows as a change.
    const vrt::FileStamp readAs = vrt::FileStamp::ofContents(path);
    // A workbook can be any file a user put in place: it is read within the package's bounds.
    Package package;
    QString error;
    const QString refused = asTemplate ? QStringLiteral("the template is refused: ") : QStringLiteral("the workbook is refused: ");
    // A file that exists, is not empty and was not called "not a package" by the reader is
    // reported as refused with the reader's reason. A missing file, an empty one or a non-package
    // gets "not a workbook" instead.
    if (!package.read(path, &error))
        return fail(QFileInfo::exists(path) && QFileInfo(path).size() > 0 && !error.startsWith(QLatin1String("not a package"))
                        ? refused + error
                        : QStringLiteral("not a workbook: ") + path);
    m_entries = std::move(package.entries);
    m_order = std::move(package.order);
    // On a load failure the entries are dropped too. An empty m_error there means load found no
    // usable worksheet; otherwise it carries the parse error.
    if (!load()) {
        m_entries.clear();
        m_order.clear();
        return fail(m_error.isEmpty() ? QStringLiteral("no worksheet in ") + path : refused + path + QStringLiteral(": ") + m_error);
    }
    // The name is fixed now: a later change of the current folder must not send a save elsewhere.
    if (!asTemplate) {
        // A template skips this: path and stamp stay empty, so saveAs never treats the template
        // file as the workbook's own.
        m_path = QFileInfo(path).absoluteFilePath();
        m_readAs = readAs;
    }
    return true;
}

// Rebuilds the sheets from m_entries and returns false when the workbook, relationships, content
// types or styles cannot be parsed, or when no worksheet is left. The style cache and shared
// strings are dropped first, since they describe documents replaced here.
bool XlsxWorkbook::load()
{
    m_sheets.clear();
    m_styleCache.clear();
    m_shared.reset();
    m_sharedIndex.clear();
    m_active = 0;
    m_error.clear();
    m_workbook = parse(m_entries[QStringLiteral("xl/workbook.xml")], &m_error);
    m_rels = parse(m_entries[QStringLiteral("xl/_rels/workbook.xml.rels")], &m_error);
    m_types = parse(m_entries[QStringLiteral("[Content_Types].xml")], &m_error);
    if (!m_workbook || !m_rels || !m_types || !m_workbook->child("workbook"))
        return false;
    pugi::xml_node rels = m_rels->child("Relationships");
    for (pugi::xml_node s : m_workbook->child("workbook").child("sheets").children("sheet")) {
        const std::string id = s.attribute("r:id").value();
        QString entry;
        // Resolves the sheet's r:id to a package entry. A target starting with '/' counts from the
        // package root; any other target is relative to xl/. So "worksheets/sheet2.xml" and
        // "/xl/worksheets/sheet2.xml" both give "xl/worksheets/sheet2.xml". When several
        // relationships share the id, the last one wins.
        for (pugi::xml_node rel : rels.children("Relationship"))
            if (id == rel.attribute("Id").value()) {
                const QString target = attr(rel, "Target");
                entry = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        // With no matching relationship the entry stays empty, and the sheet is skipped here like
        // a missing part.
        auto it = m_entries.find(entry);
        if (it == m_entries.end())
            continue; // a chart sheet or a part that is gone: kept as it is, not edited
        QString why;
        auto doc = parse(it->second, &why);
        if (!why.isEmpty())
            return fail(why); // a sheet past the bounds refuses the workbook, not only itself
        if (!doc || !doc->child("worksheet"))
            continue;
        // A worksheet without sheetData gets one in schema order, so every Sheet's data node is a
        // real node.
        if (!doc->child("worksheet").child("sheetData"))
            orderedChild(doc->child("worksheet"), "sheetData", WorksheetOrder);
        auto sheet = std::make_unique<Sheet>();
        sheet->name = attr(s, "name");
        sheet->entry = entry;
        sheet->doc = std::move(doc);
        sheet->data = sheet->doc->child("worksheet").child("sheetData");
        m_sheets.push_back(std::move(sheet));
    }
    if (m_sheets.empty())
        return false;
    // A missing activeTab reads as 0. The clamp keeps the index on a loaded sheet: activeTab 5
    // with three sheets loaded gives 2.
    const int tab = m_workbook->child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int();
    m_active = std::clamp(tab, 0, int(m_sheets.size()) - 1);
    // A workbook without styles gets the plain ones, so formats have somewhere to go.
    QString stylesEntry;
    // The styles part is found by the relationship type's "/styles" ending, with the same target
    // rule as the sheets.
    for (pugi::xml_node rel : rels.children("Relationship"))
        if (QString::fromUtf8(rel.attribute("Type").value()).endsWith(QLatin1String("/styles"))) {
            const QString target = attr(rel, "Target");
            stylesEntry = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    // When no styles part is linked, or the linked one is absent, the plain skeleton styles are
    // added as xl/styles.xml. A relationship and a content-type Override are added with them, so
    // the saved package refers to the new part.
    if (stylesEntry.isEmpty() || !m_entries.count(stylesEntry)) {
        stylesEntry = QStringLiteral("xl/styles.xml");
        m_entries[stylesEntry] = QByteArray(SkeletonEntries[4][1]);
        m_order.push_back(stylesEntry);
        pugi::xml_node rel = rels.append_child("Relationship");
        rel.append_attribute("Id") = "rIdVelmoraStyles";
        rel.append_attribute("Type") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
        rel.append_attribute("Target") = "styles.xml";
        pugi::xml_node o = m_types->child("Types").append_child("Override");
        o.append_attribute("PartName") = "/xl/styles.xml";
        o.append_attribute("ContentType") = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
    }
    m_styles = parse(m_entries[stylesEntry], &m_error);
    if (!m_styles || !m_styles->child("styleSheet"))
        return false;
    // m_stylesEntry is set only after the styles parse, so saveAs writes m_styles back to the part
    // it came from.
    m_stylesEntry = stylesEntry;
    m_error.clear();
    return true;
}

pugi::xml_node XlsxWorkbook::worksheet() const
{
    // With no workbook loaded this is pugixml's null node, whose child lookups also give null
    // nodes.
    return m_sheets.empty() ? pugi::xml_node() : m_sheets[size_t(m_active)]->doc->child("worksheet");
}

pugi::xml_node XlsxWorkbook::part(const char* name) const { return orderedChild(worksheet(), name, WorksheetOrder); }

bool XlsxWorkbook::selectSheet(int index)
{
    // The message counts sheets from 1: a missing index 2 reads "no sheet 3".
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    m_active = index;
    return true;
}

int XlsxWorkbook::sheetIndex(const QString& name) const
{
    // The comparison ignores case and the first match wins, so "sheet1" finds "Sheet1".
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString XlsxWorkbook::sheetName(int index) const
{
    return index >= 0 && index < sheetCount() ? m_sheets[size_t(index)]->name : QString();
}

bool XlsxWorkbook::setSheetName(int index, const QString& name)
{
    // Backslash, slash, colon, asterisk, question mark, square brackets and control characters
    // each become "_". The result is then trimmed and cut to 31 characters, so "Q1/Q2 [draft]"
    // becomes "Q1_Q2 _draft_".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\\[\\]\\x00-\\x1f]"));
    const QString clean = QString(name).replace(refused, QStringLiteral("_")).trimmed().left(31);
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    m_modified = true;
    if (clean.isEmpty())
        return fail(QStringLiteral("a sheet needs a name"));
    // The check ignores case, so a sheet may be renamed to a case variant of its own name (other
    // == index). A name matching another sheet in any case is refused.
    const int other = sheetIndex(clean);
    if (other >= 0 && other != index)
        return fail(QStringLiteral("another sheet is named ") + clean);
    m_sheets[size_t(index)]->name = clean;
    return true;
}

// The result is discarded; error() holds the reason for a refusal.
void XlsxWorkbook::setSheetTitle(const QString& title) { setSheetName(m_active, title); }
QString XlsxWorkbook::sheetTitle() const { return sheetName(m_active); }

bool XlsxWorkbook::addSheet()
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    m_modified = true;
    // The part number is the first free sheetN, independent of the sheet's name: with parts sheet1
    // and sheet3 present, n is 2.
    int n = 1;
    while (m_entries.count(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)))
        ++n;
    QString name;
    // The name search starts at count + 1. With two sheets "Sheet3" is tried first, then Sheet4
    // and on, until sheetIndex finds no sheet of that name.
    for (int k = sheetCount() + 1;; ++k)
        if (sheetIndex(name = QStringLiteral("Sheet%1").arg(k)) < 0)
            break;
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    sheet->entry = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
    sheet->doc = parse(QByteArray(EmptySheet));
    sheet->data = sheet->doc->child("worksheet").child("sheetData");
    m_entries[sheet->entry] = QByteArray(EmptySheet);
    m_order.push_back(sheet->entry);
    // Inserted at m_active, the new sheet takes the active index, and the unchanged m_active now
    // points at it; the previously active sheet moves up one. Its part is in m_entries and
    // m_order, but its relationship and Override are made by saveAs.
    m_sheets.insert(m_sheets.begin() + m_active, std::move(sheet));
    return true;
}

bool XlsxWorkbook::deleteSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    // The last sheet cannot go, so isOpen() stays true.
    if (sheetCount() == 1)
        return fail(QStringLiteral("a workbook keeps at least one sheet"));
    m_modified = true;
    // Only the part leaves m_entries here; saveAs drops its relationship and content-type
    // Override, because it is no longer among the sheets.
    m_entries.erase(m_sheets[size_t(index)]->entry);
    m_sheets.erase(m_sheets.begin() + index);
    m_active = std::min(m_active, sheetCount() - 1);
    return true;
}

QString XlsxWorkbook::newEntry(const QString& pattern) const
{
    // Counts from 1 until the formatted name is not an entry: "xl/charts/chart%1.xml" with chart1
    // present gives chart2.
    for (int n = 1;; ++n)
        if (const QString name = pattern.arg(n); !m_entries.count(name))
            return name;
}

// The relationships part with one more relationship; its id in `id`.
QByteArray XlsxWorkbook::relsWith(const QString& relsEntry, const QString& type, const QString& target, std::string* id)
{
    // An absent relationships part, or one without a Relationships root, is replaced by a fresh
    // document with declaration and namespace. The result is returned serialised, not stored; the
    // caller puts it where it belongs.
    const auto it = m_entries.find(relsEntry);
    std::unique_ptr<pugi::xml_document> rels = it == m_entries.end() ? nullptr : parse(it->second);
    if (!rels || !rels->child("Relationships")) {
        rels = std::make_unique<pugi::xml_document>();
        pugi::xml_node decl = rels->append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        rels->append_child("Relationships").append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    pugi::xml_node root = rels->child("Relationships");
    id->clear();
    // The id is the first "rIdChart"+k not already used in the part, so with rIdChart1 taken it is
    // rIdChart2.
    for (int k = 1; id->empty(); ++k) {
        const std::string candidate = "rIdChart" + std::to_string(k);
        if (!root.find_child_by_attribute("Relationship", "Id", candidate.c_str()))
            *id = candidate;
    }
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = id->c_str();
    // `type` is the last segment of the relationship type, such as "chart", appended to the
    // officeDocument relationships namespace.
    rel.append_attribute("Type") = ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type).toUtf8().constData();
    rel.append_attribute("Target") = target.toUtf8().constData();
    return serialise(*rels);
}

void XlsxWorkbook::addOverride(const QString& entry, const char* contentType)
{
    // An Override is appended on each call. The leading '/' turns an entry name into a part name,
    // so xl/charts/chart1.xml becomes /xl/charts/chart1.xml.
    pugi::xml_node o = m_types->child("Types").append_child("Override");
    o.append_attribute("PartName") = ("/" + entry).toUtf8().constData();
    o.append_attribute("ContentType") = contentType;
}

bool XlsxWorkbook::saveAs(const QString& path, bool replace)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    // The parts are written from a copy, but the parsed workbook, relationships, content types and
    // sheet views are edited in place. m_entries keeps the bytes as read, and the sizes of those
    // bytes are used further down.
    std::map<QString, QByteArray> out = m_entries;
    // The sheets as they stand: the workbook's list, relationships and content types follow.
    pugi::xml_node wb = m_workbook->child("workbook");
    pugi::xml_node rels = m_rels->child("Relationships");
    pugi::xml_node types = m_types->child("Types");
    // Part names carry a leading '/', the form that both Overrides and normalised relationship
    // targets use.
    std::set<std::string> sheetEntries;
    for (const auto& s : m_sheets)
        sheetEntries.insert(("/" + s->entry).toStdString());
    // Worksheet parts no longer in the workbook go with their relationships and types.
    for (pugi::xml_node o = types.child("Override"); o;) {
        // The next sibling is taken before a possible removal, since a removed node can no longer
        // lead to the one after it.
        pugi::xml_node next = o.next_sibling("Override");
        const std::string partName = o.attribute("PartName").value();
        // The calcChain Override goes along with its part and relationship below; fullCalcOnLoad
        // takes over the recalculation.
        if ((std::string(o.attribute("ContentType").value()) == SheetType && !sheetEntries.count(partName))
            || partName == "/xl/calcChain.xml")
            types.remove_child(o);
        o = next;
    }
    for (pugi::xml_node r = rels.child("Relationship"); r;) {
        pugi::xml_node next = r.next_sibling("Relationship");
        const std::string target = r.attribute("Target").value();
        // Targets are normalised as in load: "worksheets/sheet2.xml" becomes
        // "/xl/worksheets/sheet2.xml".
        const std::string full = !target.empty() && target.front() == '/' ? target : "/xl/" + target;
        if ((std::string(r.attribute("Type").value()) == SheetRel && !sheetEntries.count(full))
            || target.find("calcChain") != std::string::npos)
            rels.remove_child(r);
        r = next;
    }
    out.erase(QStringLiteral("xl/calcChain.xml"));
    // The active sheet is the one that opens; only it is marked selected.
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        pugi::xml_node sv = m_sheets[i]->doc->child("worksheet").child("sheetViews").child("sheetView");
        if (sv) {
            sv.remove_attribute("tabSelected");
            if (int(i) == m_active)
                sv.append_attribute("tabSelected") = 1;
        }
    }
    pugi::xml_node sheets = wb.child("sheets");
    // The old sheetIds keyed by relationship id, so a sheet that stays keeps its sheetId across
    // saves.
    std::map<std::string, int> oldIds; // r:id -> sheetId of the sheets that stay
    for (pugi::xml_node s : sheets.children("sheet"))
        oldIds[s.attribute("r:id").value()] = s.attribute("sheetId").as_int();
    while (sheets.first_child())
        sheets.remove_child(sheets.first_child());
    // New sheets get ids above the largest kept one: kept ids 1 and 3 give 4, then 5.
    int nextSheetId = 1;
    for (const auto& [id, n] : oldIds)
        nextSheetId = std::max(nextSheetId, n + 1);
    for (const auto& s : m_sheets) {
        const std::string entry = "/" + s->entry.toStdString();
        std::string relId;
        // The relationship whose normalised target is this sheet's part supplies the r:id. A sheet
        // added since the last save has none and gets the first free "rIdSheet"+k, a relationship
        // and an Override.
        for (pugi::xml_node r : rels.children("Relationship")) {
            const std::string target = r.attribute("Target").value();
            if ((!target.empty() && target.front() == '/' ? target : "/xl/" + target) == entry)
                relId = r.attribute("Id").value();
        }
        if (relId.empty()) {
            for (int k = 1; relId.empty(); ++k) {
                const std::string candidate = "rIdSheet" + std::to_string(k);
                if (!rels.find_child_by_attribute("Relationship", "Id", candidate.c_str()))
                    relId = candidate;
            }
            pugi::xml_node r = rels.append_child("Relationship");
            r.append_attribute("Id") = relId.c_str();
            r.append_attribute("Type") = SheetRel;
            // entry starts with "/xl/", so substr(4) gives "worksheets/sheet2.xml" from
            // "/xl/worksheets/sheet2.xml".
            r.append_attribute("Target") = entry.substr(4).c_str(); // relative to xl/
            pugi::xml_node o = types.append_child("Override");
            o.append_attribute("PartName") = entry.c_str();
            o.append_attribute("ContentType") = SheetType;
        }
        pugi::xml_node sheet = sheets.append_child("sheet");
        sheet.append_attribute("name") = s->name.toUtf8().constData();
        sheet.append_attribute("sheetId") = oldIds.count(relId) ? oldIds[relId] : nextSheetId++;
        sheet.append_attribute("r:id") = relId.c_str();
        settleFormulas(s->doc->child("worksheet"));
        const auto old = m_entries.find(s->entry);
        // The second argument is the part's old size plus 96 for each unit of m_cellsSet; a sheet
        // with no old part counts its old size as 0.
        out[s->entry] = serialise(*s->doc, (old != m_entries.end() ? old->second.size() : 0) + 96 * m_cellsSet);
    }
    if (!wb.attribute("xmlns:r"))
        wb.append_attribute("xmlns:r") = RelNs;
    pugi::xml_node views = wb.child("bookViews");
    if (!views)
        views = wb.insert_child_before("bookViews", sheets);
    pugi::xml_node view = views.child("workbookView") ? views.child("workbookView") : views.append_child("workbookView");
    setAttr(view, "activeTab", QString::number(m_active));
    view.remove_attribute("firstSheet");
    // Defined names of a sheet that went would point nowhere.
    if (pugi::xml_node names = wb.child("definedNames"))
        for (pugi::xml_node d = names.child("definedName"); d;) {
            pugi::xml_node next = d.next_sibling("definedName");
            // Only names scoped to a sheet index past the end are removed: with three sheets,
            // localSheetId 3 goes while 2 stays.
            if (d.attribute("localSheetId") && d.attribute("localSheetId").as_int() >= int(m_sheets.size()))
                names.remove_child(d);
            d = next;
        }
    pugi::xml_node calc = wb.child("calcPr");
    if (!calc) {
        // calcPr follows the sheets and defined names in the schema's order.
        pugi::xml_node after = wb.child("definedNames") ? wb.child("definedNames") : sheets;
        calc = wb.insert_child_after("calcPr", after);
    }
    // The calculation chain was removed above, so the workbook is marked to recalculate fully when
    // opened.
    setAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
    out[QStringLiteral("xl/workbook.xml")] = serialise(*m_workbook);
    out[QStringLiteral("xl/_rels/workbook.xml.rels")] = serialise(*m_rels);
    out[QStringLiteral("[Content_Types].xml")] = serialise(*m_types);
    out[m_stylesEntry] = serialise(*m_styles);

    // The charts as they stand now.
    for (const ChartModel& c : m_charts)
        if (!c.entry.isEmpty())
            out[c.entry] = chartPart(c);
    Package package;
    package.order = m_order;
    package.entries = std::move(out);
    // An existing file only when the caller said so; it is replaced whole or not at all.
    QString error;
    const QString target = QFileInfo(path).absoluteFilePath();
    // The stamp is passed only when writing to the workbook's own file. It lets the write compare
    // the file with what was last read or written here; any other target gets no stamp.
    if (!writePackage(target, package, replace, &error, target == m_path ? &m_readAs : nullptr))
        return fail(error);
    m_path = target;
    // The stamp is taken again after the write, so the next save to this path compares against the
    // file just written.
    m_readAs = vrt::FileStamp::ofContents(target);
    // Only a successful write clears the modified flag; on failure it keeps its value.
    m_modified = false;
    return true;
}

} // namespace office
