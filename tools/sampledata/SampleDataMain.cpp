// Fills a data folder's database with sample records, for trying the program out:
//   sampledata <data folder> [--mails N] [--contacts N] [--tasks N] [--seed N]
// The folder gets Files/Database.db with every table; existing records stay.
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/OpenFiles.h"
#include "tools/sampledata/SampleData.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Exits with 2 for bad arguments and 1 when the folder, the tables or the data fail.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program's own name.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0].startsWith(u'-')) {
        std::fprintf(stderr, "usage: sampledata <data folder> [--mails N] [--contacts N] [--tasks N] [--seed N]\n");
        return 2;
    }
    organiser::SampleSizes sizes;
    // Options come in name and value pairs after the folder; a last name with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const int value = args[i + 1].toInt(&ok);
        // Rejects values that are not numbers or are negative.
        if (!ok || value < 0) {
            std::fprintf(stderr, "sampledata: %s needs a number\n", qPrintable(args[i]));
            return 2;
        }
        if (args[i] == "--mails") sizes.mails = value;
        else if (args[i] == "--contacts") sizes.contacts = value;
        else if (args[i] == "--tasks") sizes.tasks = value;
        else if (args[i] == "--seed") sizes.seed = unsigned(value);
        else {
            std::fprintf(stderr, "sampledata: unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    // The folder must exist before canonicalPath can resolve it, which gives an empty path
    // otherwise.
    if (!QDir().mkpath(args[0])) {
        std::fprintf(stderr, "sampledata: cannot make %s\n", qPrintable(args[0]));
        return 1;
    }
    // The data path is set before the table names are set and the files opened.
    corvalde::load();
    THISPCPATH = QDir(args[0]).canonicalPath().toStdString();
    sizes.dataFolder = QString::fromStdString(THISPCPATH);
    corvalde::setTableNames();
    if (W_First::OpenFilez() != 0)
        return 1;
    const organiser::SampleResult r = organiser::generateSampleData(sizes);
    // Table managers are released whether or not the generation failed.
    corvalde::KILLTABLEMANAGERS();
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "sampledata: %s\n", qPrintable(r.error));
        return 1;
    }
    // Reports the sizes asked for, with the first inbox's share actually written.
    std::printf("%s: %d mails (%d in the first inbox), %d contacts, %d tasks\n", THISPCPATH.c_str(), sizes.mails,
                r.inboxMails, sizes.contacts, sizes.tasks);
    return 0;
}
