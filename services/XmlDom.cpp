/*
 * Keeps one pugixml document behind integer handles: INIT or a load makes the document, the CREATE
 * and ADD methods grow it from the declaration and root downward, and the GET methods read it back
 * through handles that keep stores in m_nodes and m_lists under one shared counter. Each failure
 * path here except DONODELIST's lookup and walk goes through fail, which records the message in
 * ERRSTR and returns 3. Loading parses a buffer, refuses some doctypes and over-deep nesting, and
 * records the root handle; saving writes XMLTEXT over the file under the stamp taken when it was
 * read. DONODELIST walks elements depth-first through the overridable TAKENODE.
 */
#include "services/XmlDom.h"

#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "services/DosFile.h"
#include "services/OfficePackage.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sstream>

namespace {

constexpr std::uint8_t kOk = 0;
constexpr std::uint8_t kFailed = 3;
// GETNODE and GETNODENAME return kOutOfRange without touching ERRSTR, so a caller can treat it as
// a normal end or skip rather than an error.
constexpr std::uint8_t kOutOfRange = 5;
// Deeper documents are neither loaded nor walked: the walk recurses once per level.
constexpr int kMaxDepth = XMLDOMCLTYPE::kMaxDepth;

// Written as the xmlns:dt value on each root CREATEROOTNODE makes, so the dt:dt attributes added
// below it belong to this namespace.
const char* const kDataTypesUrn = "urn:schemas-microsoft-com:datatypes";

// Strips trailing spaces only: "a  " becomes "a", while leading spaces, tabs and newlines stay.
QString clipped(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Element names and text values pass through here, so text "42  " is stored as "42".
std::string utf8(const QString& text) { return clipped(text).toStdString(); }

QString fromUtf8(const char* text) { return QString::fromUtf8(text); }

// Node types numbered as the DOM numbers them.
std::int32_t domType(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_element: return 1;
    case pugi::node_pcdata: return 3;
    case pugi::node_cdata: return 4;
    // Processing instructions and the XML declaration both report 7, so a caller can't tell them
    // apart; any other pugixml type, including an empty node, gives 0.
    case pugi::node_pi:
    case pugi::node_declaration: return 7;
    case pugi::node_comment: return 8;
    case pugi::node_document: return 9;
    case pugi::node_doctype: return 10;
    default: return 0;
    }
}

// Reads the prefixed name literally, so only "dt:dt" counts as a type; a missing attribute gives
// an empty string.
QString dataTypeOf(const pugi::xml_node& node) { return fromUtf8(node.attribute("dt:dt").value()); }

// The data types of the XML data-types namespace.
bool knownDataType(const QString& type)
{
    // Built once on first use; matching is exact and case-sensitive, so "Int" or "String" is
    // refused.
    static const QStringList known = {
        QStringLiteral("bin.base64"), QStringLiteral("bin.hex"),     QStringLiteral("boolean"),     QStringLiteral("char"),
        QStringLiteral("date"),       QStringLiteral("dateTime"),    QStringLiteral("dateTime.tz"), QStringLiteral("fixed.14.4"),
        QStringLiteral("float"),      QStringLiteral("int"),         QStringLiteral("number"),      QStringLiteral("time"),
        QStringLiteral("time.tz"),    QStringLiteral("i1"),          QStringLiteral("i2"),          QStringLiteral("i4"),
        QStringLiteral("i8"),         QStringLiteral("r4"),          QStringLiteral("r8"),          QStringLiteral("ui1"),
        QStringLiteral("ui2"),        QStringLiteral("ui4"),         QStringLiteral("ui8"),         QStringLiteral("uri"),
        QStringLiteral("uuid"),       QStringLiteral("string"),      QStringLiteral("entity"),      QStringLiteral("entities"),
        QStringLiteral("enumeration"), QStringLiteral("id"),         QStringLiteral("idref"),       QStringLiteral("idrefs"),
        QStringLiteral("nmtoken"),    QStringLiteral("nmtokens"),    QStringLiteral("notation")};
    return known.contains(type);
}

QString localName(const pugi::xml_node& node)
{
    const QString name = fromUtf8(node.name());
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // Drops everything up to the first colon: "dt:value" gives "value", and a name with no prefix
    // comes back whole.
    return colon < 0 ? name : name.mid(colon + 1);
}

// A document type that declares entities or names an outside DTD is not accepted: entity
// expansion and outside references are how XML is turned against its reader.
bool unsafeDoctype(const pugi::xml_document& doc)
{
    // Only top-level doctype nodes are checked; they exist at all only because load asks for
    // parse_doctype. The search covers the doctype's whole raw text, so the words match anywhere
    // in it, in any case.
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() != pugi::node_doctype)
            continue;
        static const QRegularExpression risky(QStringLiteral("<!ENTITY|\\bSYSTEM\\b|\\bPUBLIC\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (fromUtf8(n.value()).contains(risky))
            return true;
    }
    return false;
}

} // namespace

XMLDOMCLTYPE::XMLDOMCLTYPE() = default;

XMLDOMCLTYPE::~XMLDOMCLTYPE() { KILL(); }

// Keeps only the first 128 characters in ERRSTR while the debug message shows the whole text;
// callers return its result directly as their failure code.
std::uint8_t XMLDOMCLTYPE::fail(const QString& text)
{
    ERRSTR = text.left(128);
    if (DEBUGMODE)
        vrt::message(text);
    return kFailed;
}

// Handles start at 1 and only grow, and KILL doesn't reset the counter, so a handle from an
// earlier document never resolves in a later one. Storing the same node twice gives two handles,
// each to be freed.
std::int32_t XMLDOMCLTYPE::keep(const pugi::xml_node& node)
{
    const std::int32_t handle = m_next++;
    m_nodes[handle] = node;
    return handle;
}

bool XMLDOMCLTYPE::find(std::int32_t handle, pugi::xml_node& out) const
{
    // Handle 0 resolves to the document node while one exists, so GETNODELIST with node 0 lists
    // the top-level nodes, declaration included.
    if (handle == 0 && m_doc) {
        out = *m_doc;
        return true;
    }
    const auto it = m_nodes.find(handle);
    if (it == m_nodes.end())
        return false;
    out = it->second;
    return true;
}

bool XMLDOMCLTYPE::element(std::int32_t handle, pugi::xml_node& out) const
{
    // Refuses 0 and any non-element, so text can't be set on the document itself or on a text
    // node.
    return handle != 0 && find(handle, out) && out.type() == pugi::node_element;
}

std::uint8_t XMLDOMCLTYPE::INIT(std::uint8_t debug)
{
    // Discards any earlier document and handles; the fresh document has no declaration until
    // CREATENEWDOMDOCUMENT adds one.
    KILL();
    DEBUGMODE = debug ? 1 : 0;
    m_doc = std::make_shared<pugi::xml_document>();
    return kOk;
}

void XMLDOMCLTYPE::KILL()
{
    m_nodes.clear();
    m_lists.clear();
    m_doc.reset();
    ROOTELEMENT = 0;
}

std::uint8_t XMLDOMCLTYPE::CREATENEWDOMDOCUMENT()
{
    if (!m_doc)
        return fail(QStringLiteral("Creating the xml document failed"));
    // append_child places the declaration after whatever already exists, so this must come before
    // CREATEROOTNODE; a second call adds a second declaration.
    pugi::xml_node decl = m_doc->append_child(pugi::node_declaration);
    if (!decl || !decl.append_attribute("version").set_value("1.0"))
        return fail(QStringLiteral("Creating the xml document failed"));
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::CREATEROOTNODE(const QString& name)
{
    // A document that already has a root element is refused, so each document gets at most one
    // root; the handle of the new root goes into ROOTELEMENT.
    if (!m_doc || clipped(name).isEmpty() || m_doc->document_element())
        return fail(QStringLiteral("Error creating the root element of the Xml document"));
    pugi::xml_node root = m_doc->append_child(utf8(name).c_str());
    if (!root)
        return fail(QStringLiteral("Error creating the root element of the Xml document"));
    if (!root.append_attribute("xmlns:dt").set_value(kDataTypesUrn))
        return fail(QStringLiteral("Error creating the root element of the xml document"));
    ROOTELEMENT = keep(root);
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::ADDCHILDNODE(std::int32_t parent, const QString& name, const QString& dataType,
                                        std::int32_t& newElement)
{
    // Zeroed first so a failed call never leaves the handle from an earlier call in the caller's
    // variable.
    newElement = 0;
    pugi::xml_node p;
    pugi::xml_node child;
    if (element(parent, p) && !clipped(name).isEmpty())
        child = p.append_child(utf8(name).c_str());
    // Only the data types of the namespace: another would make a document no reader takes.
    if (child && !clipped(dataType).isEmpty()
        && (!knownDataType(clipped(dataType)) || !child.append_attribute("dt:dt").set_value(utf8(clipped(dataType)).c_str()))) {
        // A child whose type is refused is taken out again, so a failed call leaves the parent as
        // it was: "fixed.14.4" gives <Amount dt:dt="fixed.14.4"/>, while "money" adds nothing and
        // returns 3.
        p.remove_child(child);
        child = {};
    }
    if (!child) {
        if (ERRSTR.isEmpty())
            return fail(QStringLiteral("Error adding to the xml document. The document is incomplete."));
        return kFailed;
    }
    newElement = keep(child);
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::ADDTEXTDATA(std::int32_t elementHandle, const QString& text)
{
    pugi::xml_node e;
    if (!element(elementHandle, e) || !e.text().set(utf8(text).c_str()))
        return fail(QStringLiteral("Adding data to the xml document failed"));
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::ADDDATETIMEDATA(std::int32_t elementHandle, std::int32_t date, std::int32_t time)
{
    if (date == 0 || time == 0)
        return fail(QStringLiteral("Both a date and time is required for adding to the xml document."));
    // 0 in either argument is refused before converting; the text is yyyy-MM-ddTHH:mm:ss with no
    // zone or fraction, the form GETDATETIMEDATA reads back, and any milliseconds are dropped.
    const QDate d = vrt::dateFromDay(date);
    const QTime t = vrt::qtimeFromTime(time);
    if (!d.isValid() || !t.isValid())
        return fail(QStringLiteral("Adding data to the xml document failed"));
    return ADDTEXTDATA(elementHandle, d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                                          + t.toString(QStringLiteral("HH:mm:ss")));
}

std::uint8_t XMLDOMCLTYPE::ADDBINARYDATA(std::int32_t elementHandle, const QByteArray& data, std::int32_t length)
{
    pugi::xml_node e;
    // length must lie in 1..data.size(); only the first length bytes are encoded, so length 3 of a
    // 10-byte array writes 3 bytes.
    if (length < 1 || length > data.size()) {
        // The byte-array step's own text.
        return fail(QStringLiteral("Data size less than one. Can not create a safearray."));
    }
    if (!element(elementHandle, e))
        return fail(QStringLiteral("Adding binary data to the xml document failed."));
    const QByteArray bytes = data.left(length);
    // An untyped element becomes bin.base64; bin.hex is kept and hex-encoded, and any other
    // existing type stays while the bytes are still written as base64. Bytes 01 FF give "01ff" as
    // hex and "Af8=" as base64.
    if (dataTypeOf(e).isEmpty())
        e.append_attribute("dt:dt").set_value("bin.base64");
    const QByteArray text = dataTypeOf(e) == QLatin1String("bin.hex") ? bytes.toHex() : bytes.toBase64();
    if (!e.text().set(text.constData()))
        return fail(QStringLiteral("Adding binary data to the xml document failed."));
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::load(const QByteArray& bytes)
{
    // Drops all handles and the old document before parsing, so a failed load leaves an empty
    // document, not the previous one.
    KILL();
    m_doc = std::make_shared<pugi::xml_document>();
    // Declarations, doctypes, processing instructions and comments are kept as nodes, so they
    // appear in GETNODELIST and a save writes them back.
    const pugi::xml_parse_result result =
        m_doc->load_buffer(bytes.constData(), std::size_t(bytes.size()), pugi::parse_default | pugi::parse_declaration
                                                                             | pugi::parse_doctype | pugi::parse_pi
                                                                             | pugi::parse_comments);
    // The number in the failure text is pugixml's parse status; a refused doctype reports
    // status_bad_doctype although it parsed.
    int status = result ? 0 : int(result.status);
    if (result && unsafeDoctype(*m_doc))
        status = int(pugi::status_bad_doctype);
    if (status != 0) {
        // A new empty document replaces the partly parsed one so later calls see nothing of it.
        m_doc = std::make_shared<pugi::xml_document>();
        return fail(QStringLiteral("Loading the xml document failed : ") + QString::number(status));
    }
    if (office::nestingDepth(*m_doc) > kMaxDepth) {
        m_doc = std::make_shared<pugi::xml_document>();
        return fail(QStringLiteral("Loading the xml document failed : the elements nest deeper than %1 levels").arg(kMaxDepth));
    }
    // A document with no root element still loads; ROOTELEMENT then stays 0 from KILL.
    if (const pugi::xml_node root = m_doc->document_element())
        ROOTELEMENT = keep(root);
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::LOADFROMDISK(const QString& file)
{
    DOSFMTYPE f;
    f.DEBUG = 0;
    f.OPENMODE = 64;
    // Taken before the read: a change while it is read shows at the save.
    vrt::FileStamp readAs = vrt::FileStamp::of(QFileInfo(clipped(file)).absoluteFilePath());
    // Open failures report pugixml's file-not-found status number, so callers see the same
    // numbering as for parse failures.
    if (!f.SETDOSFILENAME(clipped(file)) || f.DOSOPEN() != 0)
        return fail(QStringLiteral("Loading the xml document failed : ") + QString::number(int(pugi::status_file_not_found)));
    QByteArray bytes;
    // The size is checked before anything is read; the message gives the limit in whole megabytes,
    // 32.
    if (f.FILESIZE > kMaxFileBytes)
        return fail(QStringLiteral("Loading the xml document failed : the file is larger than %1 MB").arg(kMaxFileBytes >> 20));
    if (f.READTOBLOB(bytes) != 0)
        return fail(QStringLiteral("Loading the xml document failed : ") + QString::number(int(pugi::status_io_error)));
    readAs.setContents(bytes);
    const std::uint8_t loaded = load(bytes);
    // m_file and m_readAs change only on a successful parse; after a failed one the old path and
    // stamp remain while the document is already emptied.
    if (loaded == kOk) {
        m_file = QFileInfo(clipped(file)).absoluteFilePath();
        m_readAs = readAs;
    }
    return loaded;
}

// Leaves m_file and m_readAs alone, so a later save to the last disk file still checks that file's
// stamp.
std::uint8_t XMLDOMCLTYPE::LOADFROMTEXT(const QString& text) { return load(text.toUtf8()); }

QString XMLDOMCLTYPE::XMLTEXT() const
{
    if (!m_doc)
        return {};
    std::ostringstream out;
    // Indentation grows with the depth on every line: past a few levels it would outgrow the
    // document many times over, so a deep document is written as it stands.
    const bool indent = office::nestingDepth(*m_doc) <= kIndentDepth;
    // Tabs indent; format_no_declaration stops pugixml adding a declaration of its own, so only a
    // declaration node in the document is written.
    m_doc->save(out, "\t", (indent ? pugi::format_default : pugi::format_raw) | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

std::uint8_t XMLDOMCLTYPE::SAVETODISK(const QString& file)
{
    if (!m_doc)
        return fail(QStringLiteral("saving the xml document failed"));
    const QByteArray bytes = XMLTEXT().toUtf8();
    // The old file is replaced only once the new one is written whole; the file loaded here
    // only while no other program changed it since, and no file marked read-only.
    const QString path = QFileInfo(clipped(file)).absoluteFilePath();
    vrt::ReplaceRules rules;
    // Only a save to the path last loaded or saved passes the old stamp to replaceFile; a save
    // anywhere else passes none.
    if (path == m_file)
        rules.readAs = m_readAs;
    QString why;
    if (!vrt::replaceFile(path, bytes, std::move(rules), &why))
        return fail(vrt::notSavedText(path, why));
    // After success the saved path and a stamp of the bytes just written become what the next save
    // compares against.
    m_file = path;
    m_readAs = vrt::FileStamp::of(path, &bytes);
    return kOk;
}

void XMLDOMCLTYPE::VIEWXML(const QString& caption)
{
    // Shows nothing unless INIT was given a nonzero debug flag.
    if (DEBUGMODE)
        vrt::message(XMLTEXT(), caption.isEmpty() ? QStringLiteral("xml") : caption);
}

std::uint8_t XMLDOMCLTYPE::TAKENODE(std::int32_t, const QString&, std::int32_t, const QString&, const QString&)
{
    // Answering 0 for every element makes DONODELIST visit the whole subtree when this isn't
    // overridden.
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::DONODELIST(std::int32_t node, const QString& parentName)
{
    pugi::xml_node start;
    // Node 0 starts from the document, so the root element itself is handed to TAKENODE; this
    // failure sets ERRSTR directly, without fail's debug message.
    if (!find(node, start)) {
        ERRSTR = QStringLiteral("Unable to get a list of xml nodes, cannot read the xml document.");
        return kFailed;
    }
    bool gone = false;
    return walk(start, parentName, 0, gone);
}

std::uint8_t XMLDOMCLTYPE::walk(const pugi::xml_node& parent, const QString& parentName, int depth, bool& gone)
{
    // A call at depth d hands out elements d+1 levels below the start node; past kMaxDepth the
    // walk stops with failure.
    if (depth > kMaxDepth) {
        ERRSTR = QStringLiteral("Error reading a node from the xml document");
        return kFailed;
    }
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Each element gets a fresh handle for the callback, freed once its subtree is done, so a
        // handle kept by TAKENODE resolves to nothing afterwards.
        std::int32_t handle = keep(child);
        const QString name = localName(child);
        QString dataType = dataTypeOf(child);
        if (dataType.isEmpty())
            dataType = QStringLiteral("No type");
        std::uint8_t result = kFailed;
        // survives is false when the callback ended the document the weak pointer watches; gone
        // then makes every level return at once without touching this object. Names and types are
        // cut to 256 characters.
        if (!CallOut(std::weak_ptr<const void>(m_doc)).survives(
                [&] { result = TAKENODE(handle, name.left(256), 1, dataType.left(256), parentName); })) {
            gone = true;
            return kFailed;
        }
        // 0 goes on into the element's children, 3 ends the walk; any other answer passes
        // over the element's children and goes on with its next sibling.
        if (result == kFailed)
            ERRSTR = QStringLiteral("User Abort");
        else if (result == kOk)
            result = walk(child, name, depth + 1, gone);
        if (gone)
            return kFailed;
        FREENODE(handle);
        // A 3 anywhere below is passed upward, so one stop ends the whole walk, while a skip still
        // moves on to the next sibling.
        if (result == kFailed)
            return kFailed;
    }
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::GETNODELIST(std::int32_t& list, std::int32_t& count, std::int32_t node)
{
    list = 0;
    count = 0;
    pugi::xml_node n;
    if (!find(node, n))
        return fail(QStringLiteral("Reading through the xml file failed."));
    std::vector<pugi::xml_node> children;
    // All child nodes are listed, not only elements, so indexes count text, comments and the like;
    // the list is a copy taken now, and later additions don't appear in it.
    for (const pugi::xml_node& c : n.children())
        children.push_back(c);
    list = m_next++;
    count = std::int32_t(children.size());
    m_lists[list] = std::move(children);
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::GETNODE(std::int32_t list, std::int32_t index, std::int32_t& node)
{
    node = 0;
    const auto it = m_lists.find(list);
    if (it == m_lists.end())
        return fail(QStringLiteral("Reading through the xml file failed."));
    // Indexes are 1-based: in a list of 3, index 1 gives the first node and 0 or 4 give 5. Each
    // call makes a new handle, so fetching the same index twice needs two FREENODE calls.
    if (index < 1 || std::size_t(index) > it->second.size())
        return kOutOfRange;
    node = keep(it->second[std::size_t(index - 1)]);
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::GETNODENAME(std::int32_t node, QString& name, QString* dataType, std::int32_t& nodeType)
{
    name.clear();
    if (dataType)
        dataType->clear();
    nodeType = 0;
    pugi::xml_node n;
    // 0 is refused here although find would map it to the document.
    if (node == 0 || !find(node, n))
        return fail(QStringLiteral("GetNodeName called with a null pointer - cannot read xml file."));
    nodeType = domType(n);
    // A non-element returns 5 with nodeType set and name empty, so a caller stepping through a
    // list can recognise text (3) or a comment (8) and pass on.
    if (nodeType != 1)
        return kOutOfRange;
    name = localName(n);
    if (dataType) {
        *dataType = dataTypeOf(n);
        if (dataType->isEmpty())
            *dataType = QStringLiteral("No type");
    }
    return kOk;
}

std::uint8_t XMLDOMCLTYPE::GETATTRIBUTES(std::int32_t node, XMLATTRIBUTEQTYPE& queue)
{
    pugi::xml_node n;
    if (!element(node, n))
        return fail(QStringLiteral("Unable to read the attributes for a node."));
    // Appends in document order without clearing queue; dt:dt and xmlns:dt come back like any
    // other attribute.
    for (const pugi::xml_attribute& a : n.attributes())
        queue.push_back({fromUtf8(a.name()), fromUtf8(a.value())});
    return kOk;
}

QString XMLDOMCLTYPE::GETTEXTDATA(std::int32_t node, std::uint8_t& error)
{
    error = kFailed;
    pugi::xml_node n;
    // Binary-typed elements are refused so their encoded text isn't taken as the value;
    // child_value gives only the first text or CDATA child, so <a>x<b/>y</a> gives "x".
    if (!element(node, n) || dataTypeOf(n).startsWith(QLatin1String("bin."))) {
        fail(QStringLiteral("Error reading text data from the xml document."));
        return {};
    }
    error = kOk;
    return fromUtf8(n.child_value());
}

QByteArray XMLDOMCLTYPE::GETBINDATA(std::int32_t node, std::uint8_t& error)
{
    error = kFailed;
    pugi::xml_node n;
    // Only bin.base64 and bin.hex decode; an untyped or string element fails with 3.
    const QString type = element(node, n) ? dataTypeOf(n) : QString();
    const QByteArray text = QByteArray(n ? n.child_value() : "").trimmed();
    QByteArray bytes;
    bool ok = false;
    if (type == QLatin1String("bin.base64")) {
        // Strict decoding: any character outside the base64 alphabet, a line break inside the text
        // included, fails the read.
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(decoded);
        bytes = *decoded;
    } else if (type == QLatin1String("bin.hex")) {
        // Hex must be whole pairs with nothing between them, so "0a1" and "0a 1b" fail while an
        // empty text gives no bytes and succeeds.
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        ok = hex.match(QString::fromLatin1(text)).hasMatch();
        bytes = QByteArray::fromHex(text);
    }
    if (!ok) {
        fail(QStringLiteral("Error reading binary data from the xml document."));
        return {};
    }
    error = kOk;
    return bytes;
}

QString XMLDOMCLTYPE::GETUNTYPEDDATA(std::int32_t node, std::uint8_t& error)
{
    error = kFailed;
    pugi::xml_node n;
    if (find(node, n)) {
        // Takes the first plain-text child of any node, ignoring dt:dt and CDATA; unlike
        // GETTEXTDATA it accepts 0 and non-elements.
        for (const pugi::xml_node& c : n.children()) {
            if (c.type() == pugi::node_pcdata) {
                error = kOk;
                return fromUtf8(c.value());
            }
        }
    }
    if (ERRSTR.isEmpty())
        fail(QStringLiteral("Unable to get child text nodes"));
    return {};
}

std::uint8_t XMLDOMCLTYPE::GETDATETIMEDATA(std::int32_t node, std::int32_t& date, std::int32_t& time)
{
    date = 0;
    time = 0;
    std::uint8_t error = kOk;
    const QString text = GETUNTYPEDDATA(node, error);
    // A node without a text child gives 5, not 3.
    if (error != kOk)
        return kOutOfRange;
    // At least 19 characters are needed; anything after them, such as a zone or fraction, is
    // ignored, and the character at index 10 may be anything, not only 'T'.
    if (text.size() < 19)
        return fail(QStringLiteral("Invalid date time format"));
    // Digits and ranges are checked, so text of the right length is still no date unless it is one.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}.\\d{2}:\\d{2}:\\d{2}"));
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    const int day = d.isValid() ? vrt::dayFromDate(d) : 0;
    if (!shape.match(text).hasMatch() || day == 0 || !t.isValid())
        return fail(QStringLiteral("Invalid date time format"));
    date = day;
    time = vrt::timeFromQTime(t);
    return kOk;
}

void XMLDOMCLTYPE::FREENODE(std::int32_t& node)
{
    // Zeroes the caller's variable; an unknown or already freed handle is ignored, and the node
    // stays in the document.
    m_nodes.erase(node);
    node = 0;
}

void XMLDOMCLTYPE::FREENODELIST(std::int32_t& list)
{
    // Zeroes the caller's variable; the nodes listed stay in the document and any handles taken
    // from the list stay valid.
    m_lists.erase(list);
    list = 0;
}

std::uint8_t XMLDOMCLTYPE::ACTIVATEDOMEVENTS()
{
    // Always fails with 3 and sets ERRSTR.
    return fail(QStringLiteral("Unable to connect to XMLDom - Events not available."));
}
