// The display tick's texts and bar rules, without a window.
#include "livedisplay.h"
#include "protocolcodes.h"

#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(DisplayChoice)

namespace
{

// Keep lies outside every bar range the rows expect (0 to 500 and 0 to 1000), so an empty optional
// compares as a number of its own.
constexpr int Keep = -1; // the control keeps what it shows
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Folds an optional bar position into an int so one QCOMPARE covers both cases: an empty optional
// becomes Keep, and a value stays as it is.
int orKeep(const std::optional<int> &position)
{
    return position ? *position : Keep;
}

// Builds one frame of live values. The inputs and the analog value default to zero, so rows that
// check only the sum, maximum and minimum need not spell them out.
LiveValues values(float sum, float max, float min, std::array<float, 4> inputs = {0, 0, 0, 0},
                  float analog = 0)
{
    LiveValues v;
    v.Sum = sum;
    v.Max = max;
    v.Min = min;
    v.Input1 = inputs[0];
    v.Input2 = inputs[1];
    v.Input3 = inputs[2];
    v.Input4 = inputs[3];
    v.AnalogOut = analog;
    return v;
}

// Every sensor gets the same range, 1000 by default, so each bar position is a plain fraction of
// its value. The analog side is fixed at " mA" and a full scale of 20 unless a test overrides it.
DisplayState state(int activeInputs, const QString &unit = QStringLiteral(" N"),
                   quint32 range = 1000)
{
    DisplayState s;
    s.ActiveInputs = activeInputs;
    for (quint32 &r : s.SensorRange)
        r = range;
    s.UnitSuffix = unit;
    s.AnalogUnitSuffix = QStringLiteral(" mA");
    s.AnalogFullScale = 20.0f;
    return s;
}

// A fixed locale, so the grouped texts do not depend on the machine that runs the tests.
const QLocale English(QLocale::English, QLocale::UnitedStates);

} // namespace

class TestLiveDisplay : public QObject
{
    Q_OBJECT
private slots:
    // Also made the default, so any formatting that falls back to the default locale agrees with
    // the English rows.
    void initTestCase() { QLocale::setDefault(English); }
    void largeValue_data();
    void largeValue();
    void inputs_data();
    void inputs();
    void inputBar_data();
    void inputBar();
    void analog_data();
    void analog();
    void ioStates_data();
    void ioStates();
    void disconnectedWritesOnlyDashes();
    void nonFinite_data();
    void nonFinite();
    void taraCommand_data();
    void taraCommand();
};

void TestLiveDisplay::largeValue_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("activeInputs");
    QTest::addColumn<DisplayChoice>("choice");
    QTest::addColumn<QString>("sum"); // null: DisplaySum unchanged
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("min");

    // The separator is read from Qt's Polish locale data rather than written out, so the rows
    // follow whatever character that data gives.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const QString g = polish.groupSeparator();
    // With 1 decimal, 1234.56 rounds to "1,234.6". The sum carries the unit suffix, while the
    // maximum and minimum are shown without it.
    QTest::newRow("sum, English groups")
        << English << 1 << " N" << 3 << DisplayChoice::Sum << "1,234.6 N"
        << "2,000.0"
        << "-12.4";
    QTest::newRow("sum, Polish groups")
        << polish << 1 << " N" << 3 << DisplayChoice::Sum << "1" + g + "234,6 N"
        << "2" + g + "000,0"
        << "-12,4";
    // With 0 decimals the sum rounds up to "1,235" and the minimum rounds to "-12".
    QTest::newRow("0 decimals") << English << 0 << " kg" << 3 << DisplayChoice::Sum << "1,235 kg"
                                << "2,000"
                                << "-12";
    // Four decimals expose the float's own digits, so 1234.56f shows as "1,234.5601". An empty
    // unit leaves the number bare.
    QTest::newRow("4 decimals, no unit before the settings")
        << English << 4 << "" << 0 << DisplayChoice::Sum << "1,234.5601"
        << "2,000.0000"
        << "-12.4000";
    // ActiveInputs counts the inputs after the first: 0 means input 1 alone and 3 means all four.
    // Input 1 is therefore shown at every setting.
    QTest::newRow("input 1, always active")
        << English << 1 << " N" << 0 << DisplayChoice::Input1 << "101.5 N"
        << "2,000.0"
        << "-12.4";
    // An inactive choice shows the dash text instead of a value, while the maximum and minimum are
    // still formatted.
    QTest::newRow("input 2 inactive")
        << English << 1 << " N" << 0 << DisplayChoice::Input2 << "------------- "
        << "2,000.0"
        << "-12.4";
    QTest::newRow("input 2 active")
        << English << 1 << " N" << 1 << DisplayChoice::Input2 << "-202.3 N"
        << "2,000.0"
        << "-12.4";
    QTest::newRow("input 3, input 1 only")
        << English << 1 << " N" << 0 << DisplayChoice::Input3 << "------------- "
        << "2,000.0"
        << "-12.4";
    QTest::newRow("input 3 active")
        << English << 1 << " N" << 2 << DisplayChoice::Input3 << "3,030.0 N"
        << "2,000.0"
        << "-12.4";
    // ActiveInputs 2 enables inputs 1 to 3, so input 4 is still dashes.
    QTest::newRow("input 4, three active")
        << English << 1 << " N" << 2 << DisplayChoice::Input4 << "------------- "
        << "2,000.0"
        << "-12.4";
    QTest::newRow("input 4 active")
        << English << 2 << " g" << 3 << DisplayChoice::Input4 << "0.04 g"
        << "2,000.00"
        << "-12.40";
    // With no choice the optional sum stays empty, which the null QString in this row stands for.
    QTest::newRow("nothing chosen")
        << English << 1 << " N" << 3 << DisplayChoice::None << QString() << "2,000.0"
        << "-12.4";
}

void TestLiveDisplay::largeValue()
{
    QFETCH(QLocale, locale);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(int, activeInputs);
    QFETCH(DisplayChoice, choice);
    QFETCH(QString, sum);
    QFETCH(QString, max);
    QFETCH(QString, min);

    // Every row uses this one frame; only the locale, decimals, unit, active inputs and choice
    // vary.
    const LiveDisplay d =
        liveDisplay(values(1234.56f, 2000.0f, -12.4f, {101.5f, -202.3f, 3030.0f, 0.04f}),
                    state(activeInputs, unit), true, choice, decimals, locale);
    // An empty sumText must go with a null expected string and only with one. A present sumText
    // must match its text exactly.
    QCOMPARE(d.sumText.has_value(), !sum.isNull());
    if (d.sumText)
        QCOMPARE(*d.sumText, sum);
    QCOMPARE(d.maxText, max);
    QCOMPARE(d.minText, min);
    QVERIFY(d.connected);
}

void TestLiveDisplay::inputs_data()
{
    QTest::addColumn<int>("activeInputs");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QList<int>>("bars");

    // The inactive text in the input fields differs from the one in the large value field,
    // including the leading space and the number of dashes.
    const QString off = QStringLiteral(" -------------- ");
    // -250 of a 1000 range gives a bar of 250 / 1000 * 500 = 125. Inactive inputs are disabled,
    // and their bars keep their position.
    QTest::newRow("input 1 only") << 0 << QStringList{"-250.0 N", off, off, off}
                                  << QList<bool>{true, false, false, false}
                                  << QList<int>{125, Keep, Keep, Keep};
    QTest::newRow("inputs 1 and 2")
        << 1 << QStringList{"-250.0 N", "2.0 N", off, off} << QList<bool>{true, true, false, false}
        << QList<int>{125, 1, Keep, Keep};
    QTest::newRow("inputs 1 to 3")
        << 2 << QStringList{"-250.0 N", "2.0 N", "1,000.0 N", off}
        << QList<bool>{true, true, true, false} << QList<int>{125, 1, 500, Keep};
    QTest::newRow("all four") << 3 << QStringList{"-250.0 N", "2.0 N", "1,000.0 N", "998.0 N"}
                              << QList<bool>{true, true, true, true}
                              << QList<int>{125, 1, 500, 499};
}

void TestLiveDisplay::inputs()
{
    QFETCH(int, activeInputs);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, enabled);
    QFETCH(QList<int>, bars);

    // Sum is chosen and the sum itself is zero; only the four input fields are examined here.
    const LiveDisplay d = liveDisplay(values(0, 0, 0, {-250.0f, 2.0f, 1000.0f, 998.0f}),
                                      state(activeInputs), true, DisplayChoice::Sum, 1, English);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(d.inputTexts[k], texts[k]);
        // inputEnabled is an optional; while connected, every input, active or not, carries an
        // explicit true or false.
        QCOMPARE(d.inputEnabled[k], std::optional<bool>(enabled[k]));
        QCOMPARE(orKeep(d.inputBars[k]), bars[k]);
    }
}

void TestLiveDisplay::inputBar_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<quint32>("range");
    QTest::addColumn<int>("position");

    // The bar runs from 0 to 500 over the magnitude of the value: position = |value| / range *
    // 500, truncated. So -250 of 1000 gives 125.
    QTest::newRow("-250 of 1000") << -250.0f << 1000u << 125;
    // 333.3 / 1000 * 500 = 166.65, which truncates to 166.
    QTest::newRow("truncated toward zero") << 333.3f << 1000u << 166;
    QTest::newRow("position 2") << 4.0f << 1000u << 2;
    QTest::newRow("position 1") << 2.0f << 1000u << 1;
    QTest::newRow("1.5 truncates to 1") << 3.0f << 1000u << 1;
    QTest::newRow("tared to zero empties") << 0.0f << 1000u << 0;
    // 1.9 / 1000 * 500 = 0.95 is below one step, so the bar is empty.
    QTest::newRow("below one step empties") << 1.9f << 1000u << 0;
    QTest::newRow("499") << 999.9f << 1000u << 499;
    QTest::newRow("full scale fills") << 1000.0f << 1000u << 500;
    // A magnitude of 5000 is five times the range; the position is capped at 500.
    QTest::newRow("overload fills") << -5000.0f << 1000u << 500;
    // A quotient far beyond the int range must still come out as the full 500.
    QTest::newRow("largest float fills") << std::numeric_limits<float>::max() << 1u << 500;
    // A zero range yields no position at all, so the bar keeps what it shows.
    QTest::newRow("range 0 keeps") << 250.0f << 0u << Keep;
    // 1e9 / 4294967295 * 500 is about 116.4, which truncates to 116.
    QTest::newRow("largest range") << 1.0e9f << 4294967295u << 116;
}

void TestLiveDisplay::inputBar()
{
    QFETCH(float, value);
    QFETCH(quint32, range);
    QFETCH(int, position);
    QCOMPARE(orKeep(inputBarPosition(value, range)), position);
}

void TestLiveDisplay::analog_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<float>("fullScale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");

    // The analog text always has two decimals. The bar runs from 0 to 1000 over |value| / full
    // scale, so 4 of 20 gives 200.
    QTest::newRow("4-20 mA at 4 mA") << 4.0f << " mA" << 20.0f << 1 << "4.00 mA" << 200;
    // The decimals setting of 4 has no effect on the analog text.
    QTest::newRow("2 decimals whatever N") << 4.0f << " mA" << 20.0f << 4 << "4.00 mA" << 200;
    QTest::newRow("zero is set") << 0.0f << " V" << 10.0f << 1 << "0.00 V" << 0;
    QTest::newRow("full scale is set") << 10.0f << " V" << 10.0f << 1 << "10.00 V" << 1000;
    QTest::newRow("over full scale capped") << 25.0f << " mA" << 20.0f << 1 << "25.00 mA" << 1000;
    // 3.3339 / 10 * 1000 = 333.39, which truncates to 333. The text still rounds to two decimals
    // although the setting asks for 0.
    QTest::newRow("truncated") << 3.3339f << " V" << 10.0f << 0 << "3.33 V" << 333;
    // The bar uses the magnitude, so -5 of 10 gives 500.
    QTest::newRow("negative") << -5.0f << " V" << 10.0f << 1 << "-5.00 V" << 500;
    // A zero full scale yields no bar position, while the text is still written, here with an
    // empty unit.
    QTest::newRow("no settings yet") << 3.3f << "" << 0.0f << 1 << "3.30" << Keep;
    // The text of the largest float switches to exponent form, and the bar is capped at 1000.
    QTest::newRow("largest float capped")
        << std::numeric_limits<float>::max() << " V" << 10.0f << 1 << "3.4028235E+38 V" << 1000;
}

void TestLiveDisplay::analog()
{
    QFETCH(float, value);
    QFETCH(QString, unit);
    QFETCH(float, fullScale);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(int, bar);

    DisplayState s = state(3);
    s.AnalogUnitSuffix = unit;
    s.AnalogFullScale = fullScale;
    // The sum and the inputs are zero; only the analog value and the analog state vary.
    const LiveDisplay d =
        liveDisplay(values(0, 0, 0, {}, value), s, true, DisplayChoice::Sum, decimals, English);
    QCOMPARE(d.analogText, std::optional<QString>(text));
    QCOMPARE(orKeep(d.analogBar), bar);
}

void TestLiveDisplay::ioStates_data()
{
    QTest::addColumn<quint8>("frameByte");
    QTest::addColumn<QList<bool>>("on"); // IN1, IN2, OUT1, OUT2

    QTest::newRow("0x00") << quint8(0x00) << QList<bool>{false, false, false, false};
    // Bits 0 and 2 of byte 1 light IN1 and OUT1; 0x0A, with bits 1 and 3 set, lights IN2 and OUT2.
    QTest::newRow("0x05") << quint8(0x05) << QList<bool>{true, false, true, false};
    QTest::newRow("0x0A") << quint8(0x0A) << QList<bool>{false, true, false, true};
    // 0xF3 has bits 0 and 1 set and bits 2 and 3 clear; the upper four bits have no effect.
    QTest::newRow("unused bits ignored") << quint8(0xF3) << QList<bool>{true, true, false, false};
}

void TestLiveDisplay::ioStates()
{
    QFETCH(quint8, frameByte);
    QFETCH(QList<bool>, on);

    // A zero-filled payload of the minimum report length; only the code byte and the I/O byte at
    // position 1 are set.
    QByteArray frame(MinimumReportPayload, '\0');
    frame[0] = char(Code::Poll);
    frame[1] = char(frameByte);
    const LiveDisplay d =
        liveDisplay(LiveValues::decode(frame), state(3), true, DisplayChoice::Sum, 1, English);
    // While connected, ioStates is always filled.
    QVERIFY(d.ioStates);
    for (int i = 0; i < 4; ++i)
        QCOMPARE((*d.ioStates)[i], on[i]);
}

void TestLiveDisplay::disconnectedWritesOnlyDashes()
{
    // The frame carries non-zero inputs, outputs and analog value, so the test shows that none of
    // it reaches the display while disconnected.
    LiveValues v = values(1234.56f, 2000.0f, -12.4f, {100, 200, 300, 400}, 4.0f);
    v.Inputs = 3;
    v.Outputs = 3;
    // Every choice, None included, gets the same dashes, so the sum text is present even with
    // nothing chosen.
    for (DisplayChoice choice : {DisplayChoice::Sum, DisplayChoice::Input3, DisplayChoice::None}) {
        const LiveDisplay d = liveDisplay(v, state(0), false, choice, 1, English);
        // Ten dashes, unlike the texts used for inactive inputs while connected.
        const QString dashes = QStringLiteral("----------");
        QCOMPARE(d.sumText, std::optional<QString>(dashes));
        QCOMPARE(d.maxText, dashes);
        QCOMPARE(d.minText, dashes);
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(d.inputTexts[k], dashes);
            // An empty inputEnabled, like an empty bar, leaves its control as it was.
            QVERIFY(!d.inputEnabled[k]);
            QVERIFY(!d.inputBars[k]);
        }
        QVERIFY(!d.analogText);
        QVERIFY(!d.analogBar);
        QVERIFY(!d.ioStates);
        QVERIFY(!d.connected);
    }
}

// A non-finite value is shown as the grouped format writes it, and the bar
// it would move keeps its position; the other inputs go on as usual.
void TestLiveDisplay::nonFinite_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("NaN input 1") << "input1" << NaN << "NaN N";
    QTest::newRow("INF input 1") << "input1" << Inf << "INF N";
    QTest::newRow("-INF input 3") << "input3" << -Inf << "-INF N";
    QTest::newRow("NaN analog output") << "analog" << NaN << "NaN mA";
    QTest::newRow("INF analog output") << "analog" << Inf << "INF mA";
    QTest::newRow("-INF analog output") << "analog" << -Inf << "-INF mA";
    QTest::newRow("NaN sum") << "sum" << NaN << "NaN N";
    QTest::newRow("-INF maximum") << "max" << -Inf << "-INF";
    QTest::newRow("INF minimum") << "min" << Inf << "INF";
}

void TestLiveDisplay::nonFinite()
{
    QFETCH(QString, field);
    QFETCH(float, value);
    QFETCH(QString, text);

    // Each input is 250 of 1000, which gives bar 125, and the analog value is 10 of 20, which
    // gives bar 500. These are the positions the untouched controls must show.
    LiveValues v = values(600, 700, 500, {250, 250, 250, 250}, 10.0f);
    if (field == "input1")
        v.Input1 = value;
    else if (field == "input3")
        v.Input3 = value;
    else if (field == "analog")
        v.AnalogOut = value;
    else if (field == "sum")
        v.Sum = value;
    else if (field == "max")
        v.Max = value;
    else if (field == "min")
        v.Min = value;
    const LiveDisplay d = liveDisplay(v, state(3), true, DisplayChoice::Sum, 1, English);

    // Picks the text of the field that was replaced. An empty optional becomes a null string,
    // which matches none of the expected texts.
    const QString shown = field == "input1"   ? d.inputTexts[0]
                          : field == "input3" ? d.inputTexts[2]
                          : field == "analog" ? d.analogText.value_or(QString())
                          : field == "sum"    ? d.sumText.value_or(QString())
                          : field == "max"    ? d.maxText
                                              : d.minText;
    QCOMPARE(shown, text);
    for (int k = 1; k <= 4; ++k) {
        // Only the input that was given a non-finite value keeps its bar. "sum", "max", "min" and
        // "analog" match no input, so all four bars move in those rows.
        const bool broken = field == QStringLiteral("input%1").arg(k);
        QCOMPARE(orKeep(d.inputBars[k - 1]), broken ? Keep : 125);
        // A non-finite value does not disable its input.
        QCOMPARE(d.inputEnabled[k - 1], std::optional<bool>(true));
    }
    // The analog bar keeps its position only when the analog value itself is non-finite.
    QCOMPARE(orKeep(d.analogBar), field == "analog" ? Keep : 500);
    QVERIFY(d.ioStates);
}

void TestLiveDisplay::taraCommand_data()
{
    QTest::addColumn<DisplayChoice>("choice");
    QTest::addColumn<int>("code"); // -1: nothing is sent

    // Each choice maps to its own command byte; the row names are the labels of the choices.
    QTest::newRow("Suma") << DisplayChoice::Sum << 0x91;
    QTest::newRow("Czujnik 1") << DisplayChoice::Input1 << 0x8C;
    QTest::newRow("Czujnik 2") << DisplayChoice::Input2 << 0x8D;
    QTest::newRow("Czujnik 3") << DisplayChoice::Input3 << 0x8E;
    QTest::newRow("Czujnik 4") << DisplayChoice::Input4 << 0x8F;
    QTest::newRow("none checked") << DisplayChoice::None << -1;
}

void TestLiveDisplay::taraCommand()
{
    QFETCH(DisplayChoice, choice);
    QFETCH(int, code);
    // Calls the free function taraCommand, not this slot of the same name.
    const std::optional<quint8> sent = ::taraCommand(choice);
    // An empty optional is folded into -1 so it can be compared with the rows.
    QCOMPARE(sent ? int(*sent) : -1, code);
}

// No QApplication with widgets is needed: liveDisplay and its helpers are tested without any
// window.
QTEST_GUILESS_MAIN(TestLiveDisplay)
#include "tst_livedisplay.moc"
