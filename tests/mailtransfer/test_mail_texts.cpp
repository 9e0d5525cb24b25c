// The mail program's messages in an English run: every text it puts through the translator
// has an English row, so no Croatian reason ends up inside an English message.
#include <gtest/gtest.h>

#include "tests/support/ShippedTranslations.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <set>

TEST(MailTexts, EveryTranslatedTextOfTheMailProgramHasAnEnglishRow)
{
    QString why;
    const QString folder = testsupport::sourceFile(QStringLiteral("mailtransfer"), &why);
    ASSERT_FALSE(folder.isEmpty()) << why.toStdString();
    static const QRegularExpression call(QStringLiteral(R"re(\b(?:say|tr|tx)\(\s*QStringLiteral\("((?:[^"\\]|\\.)*)"\))re"));
    std::set<QString> texts;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = call.globalMatch(source); it.hasNext();) {
            QString text = it.next().captured(1);
            text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
            texts.insert(text);
        }
    }
    ASSERT_GT(texts.size(), 20u) << "the sources were read";
    EXPECT_EQ(texts.count(QStringLiteral("Tekst poruke nije spremljen u cijelosti:")), 1u);
    testsupport::expectEnglishRows(texts);
}
