#pragma once
#include "extensions/QbeFilter.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "runtime/LifeToken.h"

class QWidget;
namespace vrt { class Browse; }

namespace DTRV {

class GLOBALCLASS;

// A view the query narrows: how its filter is set, how it is read again and closed. A
// browse list or a view manager is adapted to this by its caller.
class QbeView {
public:
    virtual ~QbeView() = default;
    virtual void setFilter(const QString& filter) = 0;
    virtual void reset() = 0;
    virtual void close() = 0;
};

// A browse list narrowed by the query: only its filter is set; reading it again and closing
// it stay the list's own business.
class QbeBrowseFilter : public QbeView {
public:
    explicit QbeBrowseFilter(vrt::Browse& browse) : m_browse(browse) {}
    void setFilter(const QString& filter) override;
    void reset() override {}
    void close() override {}

private:
    vrt::Browse& m_browse;
};

// Query by example: the searchable fields of one or more views, each with the user's
// criteria, turned into one filter on the view.
class SEARCHCLASS {
public:
    struct Criterion : QbeCriterion {
        QString DISPLAY; // what the lists show
    };
    struct Field {
        QString DISPLAY, FILE, PREFIX, NAME;
        int TYPE = FIELD_STRING;
        QString PICTURE, PROMPT;
        bool USEMATCH = false;
        int VIEWID = 0;
        std::vector<Criterion> CRITERION;
        int CRITERIACOUNT() const { return int(CRITERION.size()); }
        QbeField filterField() const { return {PREFIX, NAME, TYPE, PICTURE, USEMATCH}; }
    };

    virtual ~SEARCHCLASS() = default;

    void INIT(GLOBALCLASS& global, const QString& source, const QString& interfaceCode = {},
              int defString = MATCHTYPE_BEGINSWITH, int defNumber = MATCHTYPE_EQUALS,
              int defPicture = MATCHTYPE_EQUALS, int defDate = MATCHTYPE_EQUALS,
              int defOption = MATCHTYPE_EQUALS, int defCheck = MATCHTYPE_EQUALS,
              int defText = MATCHTYPE_CONTAINS);
    void KILL();

    // The view must outlive the search (or its KILL).
    int ADDVIEW(QbeView& view);
    void ADDFIELD(const QString& file, const QString& prefix, const QString& name, const QString& display,
                  int type, const QString& picture = {}, const QString& prompt = {}, bool useMatch = false);
    // 0 when the field exists (it becomes current), 5 when not.
    int SETFIELD(const QString& file, const QString& name);
    void RESETFIELD() { FIELDINDEX = 1; }
    int NEXTFIELD();
    Field* currentField();
    std::vector<Field>& fields() { return m_fields; }
    int currentFieldIndex() const { return m_current; }
    void setCurrentFieldIndex(int index) { m_current = index; }

    // What a criterion's value and limit, and the whole filter, may hold (characters). What
    // does not fit is refused, never cut: a cut value or filter would search for something else.
    static constexpr int VALUE_CAPACITY = 99;
    static constexpr int FILTER_CAPACITY = 4999;
    static bool fits(const QbeCriterion& criterion);
    // Says that a value is too long (the windows call it when they refuse one); false when
    // this search went while the box was open.
    bool refuseValue();

    // Adds a criterion to the current field, prepared and described; false (nothing added)
    // when there is no current field or a value does not fit.
    bool ADDCRITERION(std::optional<int> type = {}, std::optional<QString> value = {},
                      std::optional<QString> limit = {});
    // Replaces criterion `index` of the current field the same way.
    bool PUTCRITERION(int index, const QbeCriterion& criterion);
    void CLEANALLCRITERIA();
    void EMPTYALLCRITERIA();
    int CHECKCRITERIONENTERED();

    // False, with the view left as it was, when the filter could not be built.
    bool OPENVIEW();
    void CLOSEVIEW();
    virtual bool APPLYFILTER();
    // Builds the filter of every criterion into `filter`. A filter longer than
    // FILTER_CAPACITY is refused with a message: false, and `filter` is left as it was.
    virtual bool FORMATFILTER(QString& filter);

    // Storing and loading of criteria sets, for derived classes. Here nothing is stored:
    // they answer 1 (not done), and the windows offer Load and Save only when canLoadSave().
    virtual int LOAD(int which = 0);
    virtual int SAVE(int which = 0);
    virtual bool canLoadSave() const { return false; }
    // A stored criteria set is there to load; only a class that stores them has one.
    virtual bool hasSavedCriteria() const { return false; }
    // Marking hooks for derived classes.
    virtual QString FSTTAG() { return {}; }
    virtual void NEWTAG() {}
    virtual void SETTAG() {}
    virtual void CLRTAG() {}
    virtual void STREAMFILE() {}
    virtual void FLUSHFILE() {}
    virtual void SUMMARIZECRITERIA() {}
    virtual int CHECKHIDDENCRITERIA() { return 0; }

    // The five-step wizard; 0 on Finish, 3 when cancelled.
    int RUNWIZARD(QWidget* parent = nullptr);

    // The match type a new criterion of `fieldType` gets.
    int defaultMatch(int fieldType) const;
    // The text a criterion shows in lists.
    QString describe(const Field& field, const QbeCriterion& criterion) const;
    // A value as the field's picture shows it (dates as day.month.year).
    static QString formatValue(const Field& field, const QString& value);
    // What an entry for the field shows of a value (dates and numbers through the field's
    // picture), and the value it stands for when read back: the picture's form first, then
    // day.month.year for dates and the plain number for numbers. nullopt when the text is no
    // date or number of the field; an empty text is an empty value.
    static QString entryText(const Field& field, const QString& value);
    static std::optional<QString> readEntry(const Field& field, const QString& text);

    GLOBALCLASS* GLOBAL = nullptr;
    QString SOURCE;
    QString INTERFACE;
    // Bit 1: the form's search offers marking ("select"); bit 2 (value 2): it only builds the
    // filter, for the caller to use.
    int SUPPORTSELECT = 0;
    bool SUPPORTUNSELECT = false;
    bool ALWAYSCLEARTAGS = false;
    QString HELPID_CRITERIA;
    // The highest character of the old "begins with" ranges; kept for derived classes, the
    // filter itself asks for the value at the start instead.
    QString LASTSORTCHAR = QStringLiteral("~");
    QString FILTER;
    int FIELDINDEX = 0;
    int WIZARDPAGE = 1;
    int DEFAULTMATCH_STRING = 0, DEFAULTMATCH_NUMBER = 0, DEFAULTMATCH_PICTURE = 0, DEFAULTMATCH_DATE = 0,
        DEFAULTMATCH_OPTION = 0, DEFAULTMATCH_CHECK = 0, DEFAULTMATCH_TEXT = 0;
    // The settings file whose "Dentravo" section may ask for the filter to be shown
    // (ShowFilter) or copied to the clipboard (CopyFilter): the working folder's Standard.ini
    // after INIT; empty: none.
    QString SETTINGSFILE;

    // Expires with the search: its hooks and views may delete it.
    std::weak_ptr<const void> lifeToken() const { return m_life.lifeToken(); }

private:
    LifeToken m_life;
    Criterion prepared(const Field& field, QbeCriterion c) const;
    std::vector<QbeView*> m_views;
    std::vector<Field> m_fields;
    int m_current = -1;
};

} // namespace DTRV
