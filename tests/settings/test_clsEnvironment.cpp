#include "settings/clsEnvironment.h"
#include "settings/clsIniFile.h"
#include "tests/support/TestMain.h"

#include "tests/support/Fakes.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TestFiles.h"

#include <QElapsedTimer>

// A list as the class returns it: every item followed by a null, and one more null.
static QString nulls(const QStringList& items)
{
    return items.join(QChar()) + QString(items.isEmpty() ? 1 : 2, QChar());
}

// The settings file and the class beneath it that reads and writes such files.
class TestClsEnvironment : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> mDir; // a fresh installation for each test
    QString mIni;                        // a file of its own for the clsIniFile tests
    // As the programs do; put back when the test ends.
    const clsIniFile::LogicErrorHandler mPreviousHandler =
        clsIniFile::setLogicErrorHandler(platform::MsgBox);
    QString at(const QString& name) const { return mDir->filePath(name); }
    void openOn(clsIniFile& ini, const QByteArray& content) // a fresh file, section "S"
    {
        writeFile(mIni, content);
        ini.setFullPath(mIni);
        ini.setSectionName("S");
    }
    // The loaded settings, "~" for the installation folder.
    QString held(const clsEnvironment& env) const
    {
        return QStringList{env.DatabasePath(), env.DefaultIcon(), env.DefaultDialogIconPath(),
                           env.DefaultDialogDatabasePath(), QString::number(env.NumberofClicks())}
            .join('|')
            .replace(mDir->path(), "~");
    }

public:
    ~TestClsEnvironment() override { clsIniFile::setLogicErrorHandler(mPreviousHandler); }

private slots:
    void init()
    {
        mDir = std::make_unique<QTemporaryDir>();
        mIni = at("test.ini");
        QVERIFY(QDir(mDir->path()).mkpath("data") && QDir(mDir->path()).mkpath("icons"));
        writeFile(at("data/Kestrel.mdb"), "db");
        writeFile(at("Default.ico"), "ico");
    }

    void invalidWritesRaise() // number|source|description, spelled as the callers expect
    {
        clsEnvironment env(mDir->path());
        const QString dialog =
            "5111|Kestrel.clsEnvrionment|Invalid Path Sent to Default Dialog %1 Path Property";
        QCOMPARE((QStringList{errorOf([&] { env.setDatabasePath(at("data")); }),
                              errorOf([&] { env.setDefaultIcon(at("icons")); }),
                              errorOf([&] { env.setDefaultDialogIconPath(at("Default.ico")); }),
                              errorOf([&] { env.setDefaultDialogDatabasePath(at("Default.ico")); }),
                              errorOf([&] { env.setNumberofClicks(0); })}),
                 (QStringList{"5000|Kestrel.clsEnvironment|Invalid Path sent to property",
                              "5111|Kestrel.clsEnvironment|Invalid Path Sent to Icon Property",
                              dialog.arg("Icon"), dialog.arg("Database"),
                              "501112|Kestrel.clsEnviroment|Invalid Number Of Clicks Sent to "
                              "property. Has to be greater than 0"}));
    }

    void loadCreatesTheDefaultsThenLoadsThem()
    {
        QFile::remove(at("Default.ico"));
        clsEnvironment env(mDir->path());
        // Whatever missing file is named, the seven defaults go to the program folder's file,
        // in order; they are loaded, and the missing icon makes the load answer false.
        QVERIFY(!env.loadSettings(at("elsewhere/Other.ini")));
        QCOMPARE(readFile(at("Kestrel.ini")).replace(mDir->path().toUtf8(), "~"),
                 "[Database]\nDatabasePath=~/data/Kestrel.mdb\n[General]\nRequireLogin=0\n"
                 "ShowToolbar=0\nNumberOfClicks=2\nDefaultIcon=~/Default.ico\n"
                 "DefaultDialogIconPath=~/icons\nDefaultDialogDBPath=~/data\n");
        writeFile(at("Default.ico"), "ico");
        QVERIFY(env.loadSettings(" " + at("Kestrel.ini") + " ") && env.NumberofClicks() == 2);

        // ...but never over settings that are already there.
        const QByteArray mine = "[Database]\nDatabasePath=" + at("Default.ico").toUtf8();
        writeFile(at("Kestrel.ini"), mine);
        env.loadSettings(at("elsewhere/Other.ini"));
        QCOMPARE(readFile(at("Kestrel.ini")), mine);
        QCOMPARE(env.DatabasePath(), at("Default.ico"));
        // Such a hand-written file loads what it has and names each missing key with the
        // line to add; the load still fails, and the default icon stays unset.
        clsEnvironment hand(mDir->path());
        QVERIFY(!hand.loadSettings(at("Kestrel.ini")) && hand.DefaultIcon().isEmpty());
        const QString problem = hand.LoadProblem();
        const QString icon = "DefaultIcon is missing (the installation's own: DefaultIcon=%1)";
        QVERIFY2(problem.count(" is missing") == 3 && problem.contains(icon.arg(at("Default.ico"))),
                 qPrintable(problem));
    }

    void partialLoads_data()
    {
        // line: put first in its section, so that it wins; clicks: 2 was loaded before
        const auto row = columns<QString, bool, int, int>({"line", "ok", "clicks", "refresh"});
        row("complete, 3 clicks", "NumberOfClicks=3", true, 3, 0);
        row("clicks 0", "NumberOfClicks=0", false, 2, 0);
        row("clicks overflow", "NumberOfClicks=70000", false, 2, 0);
        row("blank icon", "DefaultIcon=", false, 2, 0);
        row("database file missing", "DatabasePath=/none/x.mdb", false, 2, 0);
        // An optional key: whatever it holds, the load stands.
        row("refresh 60", "RefreshSeconds= 60 ", true, 2, 60);
        row("refresh with a unit", "RefreshSeconds=60s", true, 2, 0);
    }
    void partialLoads()
    {
        auto [line, clicks] = fetch<QString, int>({"line", "clicks"});
        clsEnvironment env(mDir->path());
        QVERIFY(env.loadSettings(at("Kestrel.ini")));
        QByteArray site = readFile(at("Kestrel.ini")).replace("/data\n", "/icons\n"); // dialog DB
        const QByteArray header = line.startsWith("Database") ? "[Database]\n" : "[General]\n";
        writeFile(at("Site.ini"), site.replace(header, header + line.toUtf8() + "\n"));
        QTEST(env.loadSettings(at("Site.ini")), "ok");
        QTEST(int(env.RefreshSeconds()), "refresh");
        // A failing step keeps the earlier value; the last step still runs.
        QCOMPARE(held(env),
                 "~/data/Kestrel.mdb|~/Default.ico|~/icons|~/icons|" + QString::number(clicks));
    }

    void saveRewritesFourEntriesAndLeavesThree()
    {
        const QString ini = at("Kestrel.ini");
        const QByteArray site =
            "; site\n[Database]\nDatabasePath=%1\n[General]\nDefaultIcon=/c.ico\n"
            "RequireLogin=%2\nShowToolbar=%3\nDefaultDialogIconPath=/i\n"
            "NumberOfClicks=%4\nDefaultDialogDBPath=/d\n";
        writeFile(ini, QString(site).arg("old.mdb", "0", "1", "2").toUtf8());
        clsEnvironment env(mDir->path());
        QVERIFY(env.saveSettings(" " + ini + " ", " new path.mdb", true, false, 0));
        const QByteArray saved = QString(site).arg(" new path.mdb", "1", "0", "0").toUtf8();
        QCOMPARE(readFile(ini), saved);
        // A missing file is refused with nothing written; so is a read-only one.
        QVERIFY(!env.saveSettings(at("New.ini"), "db", true, true, 2) &&
                !QFile::exists(at("New.ini")));
        SKIP_UNLESS_PERMISSIONS_APPLY();
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner));
        QVERIFY(!env.saveSettings(ini, "b.mdb", true, true, 2));
        QCOMPARE(readFile(ini), saved);
    }

    // No settings file can be made: the defaults are held, the load fails and says why.
    // Another process's lock on the folder is waited for once, not once per default (7 x 15 s).
    void loadWhereNoFileCanBeMadeHoldsTheDefaults_data()
    {
        const auto row = columns<QString, QString>({"obstacle", "reason"});
        row("read-only folder", "read-only",
            "does not exist and could not be created: this user may not write its folder");
        row("folder locked by another process", "locked",
            "another program holds its folder locked");
        row("a FIFO as the file", "fifo", "is a named pipe (FIFO), not a settings file");
    }
    void loadWhereNoFileCanBeMadeHoldsTheDefaults()
    {
        auto [obstacle, reason] = fetch<QString, QString>({"obstacle", "reason"});
        if (obstacle == "read-only")
            SKIP_UNLESS_PERMISSIONS_APPLY();
        std::optional<FolderLockHolder> holder;
        const auto writable = qScopeGuard(
            [this] { QFile::setPermissions(mDir->path(), QFile::Permissions(0x7700)); });
        if (obstacle == "locked")
            QVERIFY(holder.emplace(mDir->path()).locked());
        else if (obstacle == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(at("Kestrel.ini")).constData(), 0600), 0);
        else
            QVERIFY(QFile::setPermissions(mDir->path(), QFile::Permissions(0x5500)));
        clsEnvironment env(mDir->path());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!env.loadSettings(at("Kestrel.ini")) && !QFileInfo(at("Kestrel.ini")).isFile());
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(held(env), "~/data/Kestrel.mdb|~/Default.ico|~/icons|~/data|2");
        QVERIFY2(env.LoadProblem().contains('"' + at("Kestrel.ini") + "\" ") &&
                     env.LoadProblem().contains(reason),
                 qPrintable(env.LoadProblem()));
    }

    // Relative locations are taken from the settings file's folder, wherever the program runs.
    void relativeLocationsAreTakenFromTheSettingsFolder_data()
    {
        // The location as written and as loaded ("~": the installation folder), or the problem.
        const auto row = columns<QString, QString>({"database", "loaded"});
        row("relative", "data/Kestrel.mdb", "~/data/Kestrel.mdb");
        row("dotted", " ./icons/../data/Kestrel.mdb", "~/data/Kestrel.mdb");
        row("absolute", "~/data/Kestrel.mdb", "~/data/Kestrel.mdb");
        row("server", "postgresql://reader@db.example.org/kestrel",
            "postgresql://reader@db.example.org/kestrel");
        row("missing", "data/none.mdb", "DatabasePath \"~/data/none.mdb\": there is no such file.");
        row("server with a password", "postgresql://ann:s3cret@db.example/kestrel",
            "DatabasePath \"postgresql://ann@db.example/kestrel\": Invalid Path sent to "
            "property (postgresql://ann@db.example/kestrel: it carries a password; the "
            "settings file is readable by every user, so give the password in ~/.pgpass or "
            "PGPASSFILE instead).");
    }
    void relativeLocationsAreTakenFromTheSettingsFolder()
    {
        auto [database, loaded] = fetch<QString, QString>({"database", "loaded"});
        writeFile(at("Kestrel.ini"),
                  "[Database]\nDatabasePath=" + database.replace('~', mDir->path()).toUtf8() +
                      "\n[General]\nDefaultIcon=Default.ico\n"
                      "DefaultDialogIconPath=icons/\nDefaultDialogDBPath=.\n");
        const auto back =
            qScopeGuard([started = QDir::currentPath()] { QDir::setCurrent(started); });
        QVERIFY(QDir::setCurrent(at("icons"))); // elsewhere
        clsEnvironment env(mDir->path());
        const bool ok = env.loadSettings(at("Kestrel.ini"));
        QVERIFY2(ok == !loaded.startsWith("DatabasePath"), qPrintable(env.LoadProblem()));
        if (ok)
            QCOMPARE(held(env), loaded + "|~/Default.ico|~/icons|~|2");
        else
            QCOMPARE(env.LoadProblem().replace(mDir->path(), "~"),
                     "The settings file \"~/Kestrel.ini\" cannot be used:\n" + loaded);
    }

    void valuesAndTexts()
    {
        clsIniFile ini;
        openOn(ini, "[S]\nt0=Yes\nt1=y\nt2=true\nt3=T\nt4= on \nt5=1\nt6=-1\n"
                    "f0=No\nf1=False\nf2=Off\nf3=0\nf4=2\nf5=enabled\nf6=\n"
                    "max=32767\nmin=-32768\nwraps=4294967295\ntext=2 clicks\nword=yes\n"
                    "quoted=  \"+42\"  \nempty=\nabove=32768\nbelow=-32769\nk=old\n");
        QVERIFY(ini.PutTF("a", 5) && ini.PutTF("b", 0) && ini.PutInt("d", -7) == 1);
        // Line breaks would inject entries: refused and reported.
        QCOMPARE(ini.PutString("k", "new\n[Evil]\nx=1"), qint16(0));
        QVERIFY(!ini.PutTF("a\nb", 1));
        QVERIFY(readFile(mIni).endsWith("\nk=old\na=True\nb=False\nd=-7\n"));
        QCOMPARE(ini.GetString("missing", "d"), "d");
        QCOMPARE(ini.GetString("empty", "d"), "");
        for (const QString i : {"0", "1", "2", "3", "4", "5", "6"})
            QVERIFY2(ini.GetTF("t" + i, 0) && !ini.GetTF("f" + i, -1), qPrintable(i));
        QList<int> numbers;
        for (const char* key :
             {"max", "min", "wraps", "text", "word", "quoted", "empty", "missing"})
            numbers << ini.GetInt(key, 7);
        QCOMPARE(numbers, (QList<int>{32767, -32768, -1, 2, 0, 42, 7, 7}));
        QCOMPARE(errorOf([&] { ini.GetInt("above", 0); }), "6|Kestrel.clsIniFile|Overflow");
        QCOMPARE(errorOf([&] { ini.GetInt("below", 0); }), "6|Kestrel.clsIniFile|Overflow");

        // The system profile is a file of its own, where a deleted number stays as "0".
        const QByteArray before = readFile(mIni);
        ini.setUseWinINI(true);
        QCOMPARE(ini.FullPath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/WIN.INI");
        QCOMPARE(ini.PutInt("n", 12), qint16(1));
        ini.DeleteNumEntry("n");
        QCOMPARE(ini.GetSectEntries(), nulls({"n=0"}));
        QCOMPARE(readFile(mIni), before);
        ini.setUseWinINI(false);
        QCOMPARE(ini.PutInt("n", 1), qint16(1));
        QCOMPARE(readFile(mIni), before + "n=1\n");
    }

    void extractNameAndPath()
    {
        clsIniFile ini;
        ini.setFullPath("/opt/k/Set.Up.ini");
        // path|whole|name without the extension|extension|folder; "" stands for FullPath
        for (const QString row : {"/d/a.tar.gz|a.tar.gz|a|tar.gz|/d", "/a.b/c|c|c|c|/a.b",
                                  "/d/.profile|.profile||profile|/d", "/f.ini|f.ini|f|ini|",
                                  "/d/e/||||/d/e", "|Set.Up.ini|Set|Up.ini|/opt/k"}) {
            const QString path = row.section(u'|', 0, 0);
            QCOMPARE(QStringList({path, ini.ExtractName(path, 0), ini.ExtractName(path, 1),
                                  ini.ExtractName(path, 2), ini.ExtractPath(path)})
                         .join(u'|'),
                     row);
        }
    }

    void existsFindsOrdinaryVisibleFilesOnly()
    {
        QVERIFY(QDir(mDir->path()).mkpath("Folder.ini") && QDir(mDir->path()).mkpath("my.dir"));
        for (const char* name : {"Kestrel.ini", ".hidden.ini", "my.dir/Kestrel.ini"})
            writeFile(at(name), "x");
        QCOMPARE(::mkfifo(QFile::encodeName(at("pipe.ini")).constData(), 0600), 0);
        // A name without a dot looks for name.*; a dot in the folder does not count.
        for (const char* name : {"Kestrel.ini", "Kestrel", "Kes*.ini", "Kestrel.in?"})
            QVERIFY2(clsIniFile().Exists(at(name)) == -1, name);
        for (const char* name : {"kestrel.ini", ".hidden.ini", ".hid*", "Folder.ini", "Fold*",
                                 "pipe.ini", "Kestrel.ini?", "my.dir/Kestrel"})
            QVERIFY2(clsIniFile().Exists(at(name)) == 0, name);
    }

    void sectionsEntriesAndDeletions()
    {
        MessageBoxRecorder boxes;
        clsIniFile ini;
        // Named after the executable and on "General", yet refused until a section is assigned.
        QCOMPARE(ini.FullPath(),
                 QCoreApplication::applicationDirPath() + "/Test_clsenvironment.ini");
        QCOMPARE(ini.GetString("x", "d"), QString());
        const platform::MsgRequest box = boxes.requests().value(0);
        QVERIFY(box.icon == platform::MsgIcon::Information && box.title == "IniFile Logic Error");
        QCOMPARE(box.text, "[Section] and FileName Not Registered in Private.Ini!");
        ini.setSectionName("   ");
        ini.setFullPath(mIni); // a blank section: still refused
        QVERIFY(ini.PutString("k", "v") == 0 && ini.GetInt("k", 9) == 0 &&
                ini.GetSections().isNull());
        QCOMPARE(boxes.requests().size(), 4);
        QVERIFY(!QFile::exists(mIni));
        ini.setSectionName("General");
        QCOMPARE(ini.PutString("k", "v"), qint16(1));
        QCOMPARE(ini.GetString("k", "d"), "v");

        const QString longValue(6000, u'v'); // no cut at 4096 characters
        openOn(ini, ";c\n[S]\na=b=c\n; comment\nbare line\n  k = v  \n[T]\nl=" +
                        longValue.toLatin1() + "\n");
        QCOMPARE(ini.GetSectEntries(), nulls({"a=b=c", "bare line", "k=v"}));
        QList<QStringList> table{{"old"}};
        QCOMPARE(ini.GetSectEntriesEx(table), qint16(3));
        QCOMPARE(table, QList<QStringList>({{"a", "", "k"}, {"b=c", "bare line", "v"}}));
        ini.DeleteStrEntry("a"); // keeps the key with an empty value
        ini.DeleteNumEntry("k");
        ini.setSectionName("T");
        QCOMPARE(ini.GetSectEntries(), nulls({"l=" + longValue}));
        QCOMPARE(ini.GetString("L", ""), longValue); // nor at 254
        ini.DeleteSection();
        QCOMPARE(ini.SectionName(), QString()); // no section any more, so nothing is read
        QCOMPARE(ini.GetString("l", "d"), QString());
        ini.setSectionName("  "); // without a section nothing is deleted, and that is said
        ini.DeleteSection();
        QCOMPARE(readFile(mIni), QByteArray(";c\n[S]\na=\n; comment\nbare line\n[T]\n"));
        QCOMPARE(boxes.requests().size(), 6);

        // Binary bytes and a 1 MiB line are no headers.
        openOn(ini, "\xEF\xBB\xBF[Database]\r\na=1\r\n" + QByteArray(1 << 20, 'x') +
                        QByteArray("\n\0\x01\xff\xfe[\x80]\x7f\n", 10) +
                        "[ General ]\r\n[General] ; comment\r\n  [Indented]  \r\nx[NotAHeader]\r\n"
                        "[Two]]\r\n; [Commented]\r\n[Semi;colon]\r\n[]\r\n[After]");
        const QStringList listed{"Database", "General", "General", "Indented", "Two", "Semi;colon"};
        QCOMPARE(ini.GetSections(), nulls(listed + QStringList{"", "After"}));
        QStringList names(7, "old");
        // The empty name ends the list; the array is cut to what was stored.
        QCOMPARE(ini.GetSectionsEx(names), qint16(6));
        QCOMPARE(names, listed);
        QVERIFY(ini.SectExist(" GENERAL ") && ini.SectExist("") && !ini.SectExist("Commented"));

        // A missing file raises, and so does a pipe, which is never read (that would block).
        QVERIFY(QFile::remove(mIni) && errorOf([&] { ini.GetSections(); }).startsWith("53|"));
        QCOMPARE(::mkfifo(QFile::encodeName(mIni).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(KestrelError, ini.GetSections());
    }
};

KESTREL_TEST_MAIN_AS_USER(TestClsEnvironment)
#include "test_clsEnvironment.moc"
