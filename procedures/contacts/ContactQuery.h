#pragma once
#include "extensions/QbeGlobal.h"
#include "extensions/QbeSearch.h"

#include <functional>
#include <optional>

class QWidget;
namespace vrt {
class Browse;
}

// "Upit" of the contacts window: the query wizard over the contact's name, company, town,
// e-mail and phone; the list then shows only the contacts that match (within the group).
namespace mailpeople {

// The query windows' texts in the language Velmora runs in (Croatian or English).
class QueryTexts : public DTRV::GLOBALCLASS {
public:
    QString TRANSLATE(const QString& key) override;
};

class ContactQuery {
public:
    explicit ContactQuery(vrt::Browse& browse);
    // Runs the wizard; on Finish the list is narrowed to the matches (true).
    bool run(QWidget* parent);
    DTRV::SEARCHCLASS& search() { return m_search; }

    // The list shows only the contacts that match.
    bool active() const;
    // The whole group shows again; the criteria stay for the next query.
    void clear();
    // Told whenever the list is narrowed or let go, however that came about.
    void setOnChange(std::function<void()> onChange) { m_list.onChange = std::move(onChange); }

private:
    class ListFilter : public DTRV::QbeBrowseFilter {
    public:
        explicit ListFilter(vrt::Browse& browse) : DTRV::QbeBrowseFilter(browse) {}
        void setFilter(const QString& filter) override
        {
            DTRV::QbeBrowseFilter::setFilter(filter);
            if (onChange)
                onChange();
        }
        std::function<void()> onChange;
    };

    vrt::Browse& m_browse;
    QueryTexts m_texts;
    ListFilter m_list;
    DTRV::SEARCHCLASS m_search;
};

// "Traži": the contact form doubles as the search window. Typed values are the criteria; the
// search shows the first matching contact, the next, or takes the one shown for a change.
// The contact taken (in the contact buffer), none when the user left the search.
// Every entry of the form and its note take part; the place of the window when the user takes
// the contact is kept in *windowX/*windowY when given.
std::optional<long> findContactByForm(QWidget* parent, int* windowX = nullptr, int* windowY = nullptr);

// The help of the match-type window (its HELPID_CRITERIA).
inline constexpr const char* kMatchTypeHelp = "Velmora:MatchTypeHelp";

} // namespace mailpeople
