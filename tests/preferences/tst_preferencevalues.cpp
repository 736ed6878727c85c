// The preferences window's values without the window: keyword rows, the
// template's fields, sizes, the pickers' rules, the page rule, loading and
// storing.

#include "preferences/core/PreferenceValues.h"

#include "platform/core/FolderItem.h"
#include "platform/core/Text.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tv;

Q_DECLARE_METATYPE(std::string)

namespace {

// Maps a data-table name to one of the four keyword tables. Any name other than the three menu
// names, such as "save", falls through to the save-type rows, so a misspelt name quietly tests the
// save table.
const KeywordRows* rowsNamed(const QString& name)
{
    if (name == "fileMenu")
        return &alarmFileRows();
    if (name == "proofPointMenu")
        return &alarmChangeRows();
    if (name == "alarmMenu")
        return &alarmTypeRows();
    return &saveTypeRows();
}

} // namespace

class TestPreferenceValues : public QObject {
    Q_OBJECT

private slots:
    // The row column holds the expected index, with -1 meaning no match. The rows cover each
    // table's three keywords and a letter-case variant. They also cover inputs that must match
    // nothing: an empty value, an unknown word, another table's keyword and a trailing blank. So
    // the lookup ignores letter case but neither trims blanks nor searches across tables.
    void keywordRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("row"); // -1: none
        QTest::newRow("one") << "fileMenu"
                             << "one" << 0;
        QTest::newRow("many") << "fileMenu"
                              << "many" << 1;
        QTest::newRow("both files") << "fileMenu"
                                    << "both" << 2;
        QTest::newRow("changed") << "proofPointMenu"
                                 << "changed" << 0;
        QTest::newRow("nochange") << "proofPointMenu"
                                  << "nochange" << 1;
        QTest::newRow("both outcomes") << "proofPointMenu"
                                       << "both" << 2;
        QTest::newRow("dialog") << "alarmMenu"
                                << "dialog" << 0;
        QTest::newRow("systembeep") << "alarmMenu"
                                    << "systembeep" << 1;
        QTest::newRow("none") << "alarmMenu"
                              << "none" << 2;
        QTest::newRow("sameplace") << "save"
                                   << "sameplace" << 0;
        QTest::newRow("dialog place") << "save"
                                      << "dialog" << 1;
        QTest::newRow("absolutepath") << "save"
                                      << "absolutepath" << 2;
        QTest::newRow("other letter case, hand-edited") << "alarmMenu"
                                                        << "SystemBeep" << 1;
        QTest::newRow("empty") << "save"
                               << "" << -1;
        QTest::newRow("unknown keyword") << "fileMenu"
                                         << "several" << -1;
        QTest::newRow("keyword of another menu") << "fileMenu"
                                                 << "changed" << -1;
        QTest::newRow("trailing blank") << "proofPointMenu"
                                        << "both " << -1;
    }
    // The optional from rowOfKeyword is folded to -1 by value_or so that "none" compares with the
    // table's -1. For a found row, the reverse lookup is checked with textEquals rather than ==,
    // so the hand-edited "SystemBeep" row can compare against the keyword as the table spells it.
    void keywordRows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, value);
        QFETCH(int, row);
        const KeywordRows& r = *rowsNamed(rows);
        QCOMPARE(rowOfKeyword(r, value.toStdString()).value_or(-1), row);
        if (row >= 0)
            QVERIFY(textEquals(keywordOfRow(r, row).value(), value.toStdString()));
    }

    // Only the three menu tables are looped over. Each is expected to have exactly rows 0 to 2, so
    // -1 and 3 sit just past either end and must yield no keyword.
    void rowsOutsideTheMenu()
    {
        for (const KeywordRows* r : {&alarmFileRows(), &alarmChangeRows(), &alarmTypeRows()}) {
            QVERIFY(!keywordOfRow(*r, -1));
            QVERIFY(!keywordOfRow(*r, 3));
        }
        QCOMPARE(std::string(alarmTypeRows().captions[1]), std::string("システム警告音で通知"));
    }

    // Radio indices 0 to 2 give the three save keywords in row order. -1, meaning no button is on,
    // gives "absolutepath", the same as the third button.
    void saveTypeOfTheButtons_data()
    {
        QTest::addColumn<int>("radio");
        QTest::addColumn<std::string>("type");
        QTest::newRow("none on") << -1 << std::string("absolutepath");
        QTest::newRow("same place") << 0 << std::string("sameplace");
        QTest::newRow("each time") << 1 << std::string("dialog");
        QTest::newRow("fixed") << 2 << std::string("absolutepath");
    }
    void saveTypeOfTheButtons()
    {
        QFETCH(int, radio);
        QFETCH(std::string, type);
        QCOMPARE(saveTypeOf(radio), type);
    }

    // The stored template is suffix, prefix and extension, joined by TABs in that order. A value
    // without a TAB goes wholly into the suffix, as with the default "[fixed]". A fourth field is
    // dropped, and an empty field between two TABs stays empty.
    void templateSplit_data()
    {
        QTest::addColumn<std::string>("value");
        QTest::addColumn<std::string>("suffix");
        QTest::addColumn<std::string>("prefix");
        QTest::addColumn<std::string>("extension");
        QTest::newRow("default, no TAB") << std::string("[fixed]") << std::string("[fixed]") << std::string()
                                         << std::string();
        QTest::newRow("empty") << std::string() << std::string() << std::string() << std::string();
        QTest::newRow("three fields") << std::string("_後\t前_\tbak") << std::string("_後") << std::string("前_")
                                      << std::string("bak");
        QTest::newRow("four fields") << std::string("a\tb\tc\td") << std::string("a") << std::string("b")
                                     << std::string("c");
        QTest::newRow("two TABs") << std::string("\t\t") << std::string() << std::string() << std::string();
        QTest::newRow("empty middle") << std::string("a\t\tc") << std::string("a") << std::string() << std::string("c");
    }
    void templateSplit()
    {
        QFETCH(std::string, value);
        QFETCH(std::string, suffix);
        QFETCH(std::string, prefix);
        QFETCH(std::string, extension);
        TemplateFields f = splitTemplate(value);
        QCOMPARE(f.suffix, suffix);
        QCOMPARE(f.prefix, prefix);
        QCOMPARE(f.extension, extension);
    }

    // Joining always writes two TABs, even when all three fields are empty. TAB, CR and LF inside
    // a field are removed, not replaced; for example "a\tb" becomes "ab" and "t\txt" becomes
    // "txt". Blanks inside fields are kept.
    void templateJoin_data()
    {
        QTest::addColumn<std::string>("suffix");
        QTest::addColumn<std::string>("prefix");
        QTest::addColumn<std::string>("extension");
        QTest::addColumn<std::string>("value");
        QTest::newRow("all empty") << std::string() << std::string() << std::string() << std::string("\t\t");
        QTest::newRow("suffix first") << std::string("[fixed]") << std::string("前") << std::string("txt")
                                      << std::string("[fixed]\t前\ttxt");
        QTest::newRow("TAB in a field") << std::string("a\tb") << std::string("\t") << std::string("t\txt")
                                        << std::string("ab\t\ttxt");
        QTest::newRow("line ends in a field")
            << std::string("a\r\nb") << std::string("\n前") << std::string("x\r") << std::string("ab\t前\tx");
        QTest::newRow("blanks kept") << std::string(" a ") << std::string(" ") << std::string("")
                                     << std::string(" a \t \t");
    }
    void templateJoin()
    {
        QFETCH(std::string, suffix);
        QFETCH(std::string, prefix);
        QFETCH(std::string, extension);
        QFETCH(std::string, value);
        // The braces list the fields in the order they are joined: suffix, prefix, extension.
        QCOMPARE(joinTemplate({suffix, prefix, extension}), value);
        // What is joined splits back into the same fields.
        TemplateFields back = splitTemplate(value);
        // Because joining strips every TAB and line end from the fields, splitting its output
        // always finds exactly three fields, and rejoining them reproduces the same text.
        QCOMPARE(joinTemplate(back), value);
    }

    // CR and LF are removed wherever they occur, while TABs and blanks are kept. A text made only
    // of line ends becomes empty.
    void singleLines()
    {
        QCOMPARE(singleLine("TEXT,\rttro\n"), std::string("TEXT,ttro"));
        QCOMPARE(singleLine(" a\tb "), std::string(" a\tb "));
        QCOMPARE(singleLine("\r\n"), std::string());
    }

    // The arguments are prefix, suffix and extension. The prefix goes before the "+[元ファイル名]+"
    // placeholder and the suffix after it, then a dot and the extension. The dot appears even when
    // the extension is empty; for example ("a","b","c") gives "a+[元ファイル名]+b.c".
    void previewText()
    {
        QCOMPARE(previewFormat("", "", ""), std::string("+[元ファイル名]+."));
        QCOMPARE(previewFormat("前", "[年]", ""), std::string("前+[元ファイル名]+[年]."));
        QCOMPARE(previewFormat("a", "b", "c"), std::string("a+[元ファイル名]+b.c"));
    }

    // A size is read from the number at the start of the text. A leading blank is skipped,
    // trailing letters are ignored, a fraction is cut toward zero, and text without a number gives
    // 0. Values outside int32 clamp to its limits instead of wrapping: "99999999999" gives
    // 2147483647, and "1e999", too large even for a double, also gives the maximum. "16" is
    // accepted although it is not one of the picker's rows.
    void fontSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("a row") << "12" << 12;
        QTest::newRow("not a row") << "16" << 16;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no number") << "大きい" << 0;
        QTest::newRow("number then letters") << "14pt" << 14;
        QTest::newRow("fraction truncated") << "12.9" << 12;
        QTest::newRow("leading blank") << " 9" << 9;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("huge saturates") << "99999999999" << std::numeric_limits<int32_t>::max();
        QTest::newRow("huge negative saturates") << "-1e300" << std::numeric_limits<int32_t>::min();
        QTest::newRow("beyond a double") << "1e999" << std::numeric_limits<int32_t>::max();
    }
    void fontSizes()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QCOMPARE(int(fontSizeOf(text.toStdString())), size);
    }

    // These are the picker's nine fixed rows. 16 is not among them, which is why the "not a row"
    // case above uses it.
    void sizeRows()
    {
        const std::vector<std::string> rows{"9", "10", "11", "12", "13", "14", "18", "24", "36"};
        QCOMPARE(fontSizeRows(), rows);
    }

    // The lookup ignores letter case and needs the whole name to match. When several families
    // share a name, the last index wins, so "IPAGothic" gives 3, not 1. An empty family list gives
    // no row.
    void fontRows()
    {
        const std::vector<std::string> families{"DejaVu Sans", "IPAGothic", "Osaka-Mono", "IPAGothic"};
        QCOMPARE(fontRowOf(families, "DejaVu Sans").value_or(-1), 0);
        // Several bearing the name: the last one.
        QCOMPARE(fontRowOf(families, "IPAGothic").value_or(-1), 3);
        QCOMPARE(fontRowOf(families, "ipagothic").value_or(-1), 3);
        // A name no family bears, not even as a prefix.
        QVERIFY(!fontRowOf(families, "Osaka"));
        QVERIFY(!fontRowOf({}, "Osaka"));
    }

    // The stored place gains a trailing slash, except the root, which already ends in one. A path
    // containing CR or LF is refused with an empty optional, so the place always stays a single
    // line of text.
    void savePlaces_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<std::string>("stored"); // empty: refused
        QTest::newRow("folder") << std::string("/tmp/出力") << std::string("/tmp/出力/");
        QTest::newRow("root stays") << std::string("/") << std::string("/");
        QTest::newRow("blank in the name") << std::string("/tmp/a b") << std::string("/tmp/a b/");
        QTest::newRow("LF in the name") << std::string("/tmp/a\nb") << std::string();
        QTest::newRow("CR in the name") << std::string("/tmp/a\rb") << std::string();
    }
    void savePlaces()
    {
        QFETCH(std::string, path);
        QFETCH(std::string, stored);
        std::optional<std::string> place = savePlaceOf(FolderItem::fromPath(path));
        // value_or folds a refused path to the empty string, which the data table uses to mean
        // refused.
        QCOMPARE(place.value_or(std::string()), stored);
    }

    // An item with no path gives no place at all, in the same way as a refused path.
    void savePlaceOfNothing() { QVERIFY(!savePlaceOf(FolderItem())); }

    // Two files are made in a temporary folder, and only one of them is given a creator code. No
    // item, and a file without a code, both give none. Where the file system cannot hold the code,
    // the test skips instead of failing.
    void creatorCodes()
    {
        QTemporaryDir dir(test::fixtureTemplate("tst_preferencevalues"));
        const std::string with = dir.path().toStdString() + "/editor";
        const std::string without = dir.path().toStdString() + "/plain";
        test::writeFile(with, "x");
        test::writeFile(without, "x");
        QVERIFY(!creatorOf(FolderItem()));
        QVERIFY(!creatorOf(FolderItem::fromPath(without)));
        if (!FolderItem::fromPath(with).setMacCreator("ttxt"))
            QSKIP("no extended attributes here");
        QCOMPARE(creatorOf(FolderItem::fromPath(with)).value_or(""), std::string("ttxt"));
    }

    // The five toolbar item names map to pages 0 to 4, each with a fixed page-area height.
    // Matching is exact, so "fonts" and the empty name give no page, and the height is then not
    // checked.
    void pageRule_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("height");
        QTest::newRow("grep") << "grep" << 0 << 173;
        QTest::newRow("filter") << "filter" << 1 << 151;
        QTest::newRow("save") << "save" << 2 << 245;
        QTest::newRow("result") << "result" << 3 << 169;
        QTest::newRow("font") << "font" << 4 << 208;
        QTest::newRow("unknown name") << "fonts" << -1 << 0;
        QTest::newRow("empty name") << "" << -1 << 0;
    }
    void pageRule()
    {
        QFETCH(QString, item);
        QFETCH(int, page);
        QFETCH(int, height);
        QCOMPARE(pageOfItem(item.toStdString()).value_or(-1), page);
        if (page >= 0)
            QCOMPARE(pageHeight(page), height);
    }

    // Turning wraps around the five pages: stepping +1 from page 4 gives 0, and stepping -1 from
    // page 0 gives 4.
    void pageTurnedByTheKeys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("turned");
        QTest::newRow("next") << 0 << 1 << 1;
        QTest::newRow("next after the last: the first") << 4 << 1 << 0;
        QTest::newRow("before") << 3 << -1 << 2;
        QTest::newRow("before the first: the last") << 0 << -1 << 4;
    }
    void pageTurnedByTheKeys()
    {
        QFETCH(int, page);
        QFETCH(int, step);
        QFETCH(int, turned);
        QCOMPARE(pageAfter(page, step), turned);
    }

    // From the defaults, the template "[fixed]" lands in the suffix. Save type "sameplace" becomes
    // radio 0, and the alarm keywords "both", "both" and "systembeep" become rows 2, 2 and 1.
    // "Osaka" is not in the given family list, so each of the four font slots loads with no name.
    void loadDefaults()
    {
        AppState app;
        app.setDefaultSettings();
        PreferenceValues v = loadValues(app, {"DejaVu Sans", "IPAGothic"});
        QCOMPARE(v.fileType, std::string("TEXT,ttro"));
        QCOMPARE(v.fileExtension, std::string("txt,text,html,htm"));
        QCOMPARE(v.templateFields.suffix, std::string("[fixed]"));
        QCOMPARE(v.templateFields.prefix, std::string());
        QCOMPARE(v.creator, std::string("ttxt"));
        QCOMPARE(v.saveRadio, 0);
        QCOMPARE(v.alarmFileRow, 2);
        QCOMPARE(v.alarmChangeRow, 2);
        QCOMPARE(v.alarmTypeRow, 1);
        for (size_t k = 0; k < 4; ++k) {
            QVERIFY(!v.fontNames[k]); // "Osaka" is not installed
            QCOMPARE(v.fontSizeTexts[k], std::string("12"));
        }
        QVERIFY(!v.fastProof && !v.autoWorkFrow && !v.logging);
    }

    // An empty save type loads as no radio (-1). The unknown alarm keyword "often" loads as row 0,
    // unlike rowOfKeyword, which finds no row for such a word. A lower-case font name matches and
    // loads in the family list's spelling. Sizes become decimal text, including int32's maximum
    // and a negative number.
    void loadUnusual()
    {
        AppState app;
        app.setDefaultSettings();
        app.prefSaveType = "";
        app.prefAlarmFile = "often";
        app.prefAlarmType = "none";
        app.fontName[1] = "ipagothic";
        app.fontSize[2] = std::numeric_limits<int32_t>::max();
        app.fontSize[3] = -5;
        PreferenceValues v = loadValues(app, {"DejaVu Sans", "IPAGothic"});
        QCOMPARE(v.saveRadio, -1);
        QCOMPARE(v.alarmFileRow, 0);
        QCOMPARE(v.alarmTypeRow, 2);
        QVERIFY(!v.fontNames[0]);
        QCOMPARE(v.fontNames[1].value_or(""), std::string("IPAGothic"));
        QCOMPARE(v.fontSizeTexts[2], std::string("2147483647"));
        QCOMPARE(v.fontSizeTexts[3], std::string("-5"));
    }

    // storeValues writes the loaded values back into the settings and calls the callback at points
    // between the four font slots. The four captures show this: at the first, only slot 0's name
    // and size 16 are in; from the second on, slot 1's empty size already reads as 0. Fast mode is
    // still off at every capture, so it is stored after the last slot.
    void storeInOrder()
    {
        AppState app;
        app.setDefaultSettings();
        app.prefAlarmChange = "nochange";
        PreferenceValues v = loadValues(app, {"IPAGothic"});
        // The TAB in the suffix and the CR in the prefix are removed on storing, which gives
        // "_後\t前\ttxt".
        v.templateFields = {"_\t後", "前\r", "txt"};
        v.creator = "R*ch\n";
        v.fileType = "TEXT, ttro ";
        v.fileExtension = "txt";
        // With no radio on, the save type stored is "absolutepath", while the place is still
        // stored as given.
        v.saveRadio = -1;
        v.savePlace = "/out/";
        v.alarmFileRow = 1;
        v.alarmChangeRow = -1; // no row chosen: the setting stays
        v.alarmTypeRow = 2;
        v.fontNames[0] = "IPAGothic";
        // These store as 16, 0 (empty), int32's maximum ("1e20" clamps) and 9 ("9pt").
        v.fontSizeTexts = {"16", "", "1e20", "9pt"};
        v.fastProof = true;
        v.logging = true;
        // What a pass would see at each yield between the slots.
        std::vector<std::string> seen;
        storeValues(v, app, [&] {
            seen.push_back(app.fontName[0] + "," + Str(int64_t(app.fontSize[0])) + "," + Str(int64_t(app.fontSize[1]))
                + (app.isFastProof ? ",fast" : ",normal"));
        });
        QCOMPARE(seen,
            (std::vector<std::string>{
                "IPAGothic,16,12,normal", "IPAGothic,16,0,normal", "IPAGothic,16,0,normal", "IPAGothic,16,0,normal"}));
        QCOMPARE(app.prefExtension, std::string("_後\t前\ttxt"));
        QCOMPARE(app.prefCreator, std::string("R*ch"));
        QCOMPARE(app.prefFileType, std::string("TEXT, ttro "));
        QCOMPARE(app.prefSaveType, std::string("absolutepath"));
        QCOMPARE(app.prefSavePlace, std::string("/out/"));
        QCOMPARE(app.prefAlarmFile, std::string("many"));
        QCOMPARE(app.prefAlarmChange, std::string("nochange"));
        QCOMPARE(app.prefAlarmType, std::string("none"));
        // Slots without a chosen font keep their name; every size is stored.
        const std::array<std::string, 4> names{"IPAGothic", "Osaka", "Osaka", "Osaka"};
        const std::array<int, 4> sizes{16, 0, std::numeric_limits<int32_t>::max(), 9};
        for (size_t k = 0; k < 4; ++k) {
            QCOMPARE(app.fontName[k], names[k]);
            QCOMPARE(app.fontSize[k], sizes[k]);
        }
        // A fifth font name lies beyond the four slots the window edits, and storing leaves it as
        // it was.
        QCOMPARE(app.fontName[4], std::string("Osaka"));
        // Auto mode stays off because it was loaded off and never changed.
        QVERIFY(app.isFastProof && app.isLogging && !app.isAutoWorkFrow);
    }

    void storeWhatWasLoaded()
    {
        // A window stored without any change gives the settings back, the
        // template in its three-field form.
        AppState app;
        app.setDefaultSettings();
        // Slot 2 names an installed family, so a chosen font, and not only the kept ones, goes
        // through the round trip.
        app.fontName[2] = "IPAGothic";
        app.isAutoWorkFrow = true;
        // A second, identically prepared settings object serves as the reference, because the
        // first is written over by the store.
        AppState before;
        before.setDefaultSettings();
        before.fontName[2] = "IPAGothic";
        before.isAutoWorkFrow = true;
        storeValues(loadValues(app, {"IPAGothic"}), app, {});
        // The default one-field template comes back as "[fixed]\t\t". The reference's value is
        // copied in before the whole contents are compared, so that this expected difference does
        // not fail the comparison.
        QCOMPARE(app.prefExtension, std::string("[fixed]\t\t"));
        app.prefExtension = before.prefExtension;
        QCOMPARE(app.preferencesContent(), before.preferencesContent());
    }
};

// No widget is created here, so a test main without a GUI is enough.
QTEST_GUILESS_MAIN(TestPreferenceValues)
#include "tst_preferencevalues.moc"
