#pragma once
#include "procedures/common/TreeLists.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/common/OpenFiles.h"
#include "tools/sampledata/SampleData.h"
#include "tests/data/DataFixture.h"
#include "tests/procedures/MenuChoice.h"
#include "tests/procedures/TreeQueuesGuard.h"
#include "tests/support/ProgramLanguage.h"

#include <QSettings>
#include <QStandardPaths>

// An opened database in a temporary data folder, filled by the sample data generator on demand.
class OrganiserListsTest : public DataTest {
    TreeQueuesGuard m_treeQueues; // first made, last gone
    // Loading the library sets the program's language for the whole process.
    testsupport::ScopedProgramLanguage m_language;

protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        // The library's start-up sets the data folder to the current one; the program runs it
        // before anything else, so it must not run first in the middle of a test.
        VelmoraDll::load();
        THISPCPATH = m_folder->path().toStdString();
        ASSERT_EQ(W_First::OpenFilez(), 0);
        // The lists store their sorts in the user's settings: those of the test's own, not the
        // user's, which a stored sort of a test would change for every later run.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder->path() + QStringLiteral("/config"));
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        DataTest::TearDown();
    }
    organiser::SampleResult fill()
    {
        organiser::SampleSizes n;
        n.mails = 300;
        n.contacts = 40;
        n.tasks = 60;
        n.notes = 12;
        n.passwords = 20;
        n.documents = 12;
        n.incomeExpenses = 40;
        organiser::SampleResult r = organiser::generateSampleData(n);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return r;
    }
    // Empties the trees' queues in the middle of a test (the guard empties them around it).
    static void clearTreeQueues() { TreeQueuesGuard::clear(); }
    static QStringList column(organiser::OrganiserList& l, const char* field)
    {
        QStringList out;
        for (int r = 0; r < l.rowCount(); ++r)
            out << l.cell(field, r);
        return out;
    }
};
