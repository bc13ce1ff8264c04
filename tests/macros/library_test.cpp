// The macro library as a user runs it: imported into a data folder with zt9-calc --import, then
// called line by line in zt9-calc. Every value it must give was computed outside the calculator,
// once, with Python: exact rational arithmetic (fractions) and its integers for the whole
// numbers, the statistics and the conversions, mpmath at 60 digits for the rest, each rounded
// to the nearest double. A row's tolerance is in units in the last place of that value.

#include "support/run_program.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A line to calculate and what its answer must be: a number, to within Ulps units in the last
// place; "$ERROR_..." for the error macro that the answer's warning names; or the text of
// another message of an answer ERROR F. Lines without an expectation prepare the next ones.
struct RLibraryRow {
    const char* Line;
    const char* Expected;
    double Ulps;
};

// The user's $F of the solver's and the integrator's rows: FN picks the function.
const char* const FunctionMacro = R"(\$F
%IF: FN = 1
    Y = $1^2 - 2
%ELSEIF: FN = 2
    Y = $1^3 - 2*$1 - 5
%ELSEIF: FN = 3
    Y = COS($1) - $1
%ELSEIF: FN = 5
    Y = $1
%ELSEIF: FN = 6
    Y = SIN($1)
%ELSEIF: FN = 7
    Y = EXP($1)
%ELSEIF: FN = 8
    Y = 1 / (1 + $1^2)
%ELSEIF: FN = 9
    Y = EXP(-$1^2)
%ELSEIF: FN = 10
    Y = SQRT($1)
%ELSEIF: FN = 11
    Y = 1 / SQRT($1)
%ELSEIF: FN = 12
    Y = COS(50 * $1)
%ELSEIF: FN = 14
    Y = TAN($1)
%ELSEIF: FN = 15
    Y = ($1 > 0.3) - 0.5
%ENDIF
\END
)";

// DATA, the array the statistics read, with room for ten values.
const char* const Snapshot = "<VERSION>\r\n01000000\r\n</VERSION>\r\n<VAR>\r\n</VAR>\r\n"
                             "<ARRAY>\r\nDATA,10\r\n0,0,0,0,0\r\n0,0,0,0,0\r\n</ARRAY>\r\n";

RSeparateRun RunCalc(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    return RunProgramWithInput(QStringLiteral(ZT9_CALC_PATH), arguments, input, 120000);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An answer row and the Error detail lines after it.
struct RAnswer {
    QString Shown;
    QStringList Messages;
};

double UnitInTheLastPlace(double x) {
    const double magnitude = std::fabs(x);
    return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

class LibraryTest : public ::testing::Test {
protected:
    // One data folder for all: the library and $F imported, DATA made.
    static void SetUpTestSuite() {
        Folder = new QTemporaryDir;
        ASSERT_TRUE(WriteFile(Folder->filePath(QStringLiteral("SNAPSHOT.DAT")), Snapshot));
        const QString function = Folder->filePath(QStringLiteral("F.TXT"));
        ASSERT_TRUE(WriteFile(function, FunctionMacro));
        const RSeparateRun import =
            RunCalc({QStringLiteral("--data"), Folder->path(), QStringLiteral("--import"),
                     QStringLiteral(ZT9_LIBRARY_PATH), QStringLiteral("--import"), function});
        ASSERT_EQ(import.ExitCode, 0) << import.Errors.toStdString();
        ASSERT_TRUE(import.Output.endsWith(QStringLiteral("$F inserted\n")))
            << import.Output.toStdString();
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }

    // Calculates the lines in one run, with every digit of the answers and their messages.
    static QList<RAnswer> Answers(const QStringList& lines) {
        const RSeparateRun run =
            RunCalc({QStringLiteral("--data"), Folder->path(), QStringLiteral("--format"),
                     QStringLiteral("%.17g"), QStringLiteral("--messages")},
                    lines.join(u'\n').toUtf8() + '\n');
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        QList<RAnswer> answers;
        for (const QString& line : run.Output.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("| ")) && !answers.isEmpty())
                answers.last().Messages.append(line.mid(2));
            else
                answers.append({line, {}});
        }
        return answers;
    }

    // The message an error row wants: its answer's warning names the error macro, or holds the
    // row's text.
    static bool SaysWhy(const RAnswer& answer, const QString& expected) {
        return std::any_of(answer.Messages.begin(), answer.Messages.end(),
                           [&](const QString& message) {
                               return expected.startsWith(u'$')
                                          ? message.endsWith(QStringLiteral(" in ") + expected)
                                          : message.contains(expected);
                           });
    }

    template <std::size_t N>
    static void Check(const RLibraryRow (&rows)[N]) {
        QStringList lines;
        for (const RLibraryRow& row : rows)
            lines.append(QString::fromUtf8(row.Line));
        const QList<RAnswer> answers = Answers(lines);
        ASSERT_EQ(answers.size(), static_cast<qsizetype>(N));
        for (std::size_t i = 0; i < N; ++i) {
            const RLibraryRow& row = rows[i];
            if (row.Expected == nullptr)
                continue;
            const RAnswer& answer = answers.at(static_cast<qsizetype>(i));
            const QString expected = QString::fromUtf8(row.Expected);
            const std::string said = answer.Messages.join(QStringLiteral(" | ")).toStdString();
            bool isNumber = false;
            const double value = expected.toDouble(&isNumber);
            if (!isNumber) {
                EXPECT_EQ(answer.Shown, QStringLiteral("ERROR F")) << row.Line;
                EXPECT_TRUE(SaysWhy(answer, expected)) << row.Line << " says: " << said;
                continue;
            }
            bool shownIsNumber = false;
            const double shown = answer.Shown.toDouble(&shownIsNumber);
            ASSERT_TRUE(shownIsNumber)
                << row.Line << " shows " << answer.Shown.toStdString() << " " << said;
            EXPECT_LE(std::fabs(shown - value), row.Ulps * UnitInTheLastPlace(value))
                << row.Line << " shows " << answer.Shown.toStdString() << ", not " << row.Expected;
        }
    }

    static inline QTemporaryDir* Folder = nullptr;
};

// $SOLVE ends between neighbouring numbers: the root to one unit in the last place, from
// either order of the ends, from a wide interval, at an end, and at 0 through the smallest
// numbers. An interval without a sign change, and a jump across 0, are errors.
TEST_F(LibraryTest, SolveFindsTheRootToTheLastDigitAndRefusesWhatIsNoRoot) {
    const RLibraryRow rows[] = {
        {"FN=1", nullptr, 0},
        {"$SOLVE(1,2)", "1.4142135623730951", 1},
        {"$SOLVE(2,1)", "1.4142135623730951", 1},
        {"$SOLVE(0,1E10)", "1.4142135623730951", 1},
        {"$SOLVE(-2,0)", "-1.4142135623730951", 1},
        {"$SOLVE(2,3)", "$ERROR_NO_SIGN_CHANGE", 0},
        {"$SOLVE(1,1)", "$ERROR_NO_SIGN_CHANGE", 0},
        {"$SOLVE(1,SQRT(2))", "1.4142135623730951", 1},
        {"$SOLVE(SQRT(2),5)", "$ERROR_NO_SIGN_CHANGE", 0},
        {"FN=2", nullptr, 0},
        {"$SOLVE(2,3)", "2.0945514815423265", 1},
        {"FN=3", nullptr, 0},
        {"$SOLVE(0,1)", "0.7390851332151607", 1},
        {"$SOLVE(-1E300,1E300)", "0.7390851332151607", 1},
        {"FN=5", nullptr, 0},
        {"$SOLVE(0,5)", "0", 0},
        {"$SOLVE(-1,2)", "0", 0},
        {"FN=14", nullptr, 0},
        {"$SOLVE(1,2)", "$ERROR_NOT_A_ROOT", 0},
        {"FN=15", nullptr, 0},
        {"$SOLVE(0,1)", "$ERROR_NOT_A_ROOT", 0},
    };
    Check(rows);
}

// $INTEG: smooth functions, either direction, an empty interval, a singular slope at an end
// (SQRT), an oscillating function; a singularity it cannot resolve is an error that leaves
// the estimate.
TEST_F(LibraryTest, IntegGivesSmoothIntegralsToFourteenDigits) {
    const RLibraryRow rows[] = {
        {"FN=6", nullptr, 0},
        {"$INTEG(0,PAI)", "2.0", 100},
        {"FN=7", nullptr, 0},
        {"$INTEG(0,1)", "1.7182818284590453", 100},
        {"$INTEG(1,0)", "-1.7182818284590453", 100},
        {"$INTEG(-3,3.5)", "33.06566489032445", 100},
        {"$INTEG(2,2)", "0", 0},
        {"FN=8", nullptr, 0},
        {"$INTEG(0,1)", "0.7853981633974483", 100},
        {"$INTEG(-100,100)", "3.121593320216463", 100},
        {"FN=9", nullptr, 0},
        {"$INTEG(-10,10)", "1.772453850905516", 100},
        {"FN=10", nullptr, 0},
        {"$INTEG(0,1)", "0.6666666666666666", 100},
        {"FN=12", nullptr, 0},
        {"$INTEG(0,1)", "-0.005247497074078576", 100},
        {"FN=2", nullptr, 0},
        {"$INTEG(2,3)", "6.25", 100},
        {"FN=11", nullptr, 0},
        {"$INTEG(0,1)", "$ERROR_NOT_CONVERGED", 0},
        {"INTEG_R", "2.0", 1e+08},
    };
    Check(rows);
}

// $MEAN and $SDEV: values with a large common part, values whose sum cancels, and the
// errors of N.
TEST_F(LibraryTest, MeanAndSdevKeepTheirDigits) {
    const RLibraryRow rows[] = {
        {"DATA(1)=2", nullptr, 0},
        {"DATA(2)=4", nullptr, 0},
        {"DATA(3)=4", nullptr, 0},
        {"DATA(4)=5", nullptr, 0},
        {"$MEAN(4)", "3.75", 2},
        {"$SDEV(4)", "1.2583057392117916", 4},
        {"DATA(1)=1000000004.0", nullptr, 0},
        {"DATA(2)=1000000007.0", nullptr, 0},
        {"DATA(3)=1000000013.0", nullptr, 0},
        {"DATA(4)=1000000016.0", nullptr, 0},
        {"$MEAN(4)", "1000000010.0", 2},
        {"$SDEV(4)", "5.477225575051661", 4},
        {"DATA(1)=0.1", nullptr, 0},
        {"DATA(2)=0.2", nullptr, 0},
        {"DATA(3)=0.3", nullptr, 0},
        {"$MEAN(3)", "0.2", 2},
        {"$SDEV(3)", "0.09999999999999999", 4},
        {"DATA(1)=1E16", nullptr, 0},
        {"DATA(2)=1", nullptr, 0},
        {"DATA(3)=-1E16", nullptr, 0},
        {"$MEAN(3)", "0.3333333333333333", 2},
        {"$SDEV(3)", "1e+16", 4},
        {"$MEAN(1)", "1e+16", 0},
        {"$SDEV(1)", "$ERROR_TOO_FEW_VALUES", 0},
        {"$MEAN(0)", "$ERROR_TOO_FEW_VALUES", 0},
        {"$MEAN(-3)", "$ERROR_TOO_FEW_VALUES", 0},
        {"$MEAN(2.5)", "$ERROR_NOT_WHOLE", 0},
        {"$SDEV(3.5)", "$ERROR_NOT_WHOLE", 0},
        {"$MEAN(2000000)", "$ERROR_TOO_LARGE", 0},
        {"$MEAN(11)", "Invalid array index in $MEAN", 0},
    };
    Check(rows);
}

// $PMT, $FV and $EFFRATE: rates of 0 and 1E-12 lose no digits; a rate near -1 and many
// periods neither overflow nor lose more than the power itself does.
TEST_F(LibraryTest, FinanceWithTinyAndLargeRates) {
    const RLibraryRow rows[] = {
        {"$PMT(0.05/12,360,200000)", "1073.643246024278", 8},
        {"$PMT(0,12,1200)", "100.0", 8},
        {"$PMT(1E-12,12,1200)", "100.00000000065", 8},
        {"$PMT(-0.5,1000,100)", "4.6663180925160944e-300", 694},
        {"$PMT(-0.5,1020,100)", "4.450147717014403e-306", 708},
        {"$PMT(0.1,0.5,1000)", "2148.8088481701516", 8},
        {"$PMT(0.08,30,-5000)", "-444.13716693636144", 8},
        {"$PMT(5,3,100)", "502.3255813953488", 8},
        {"$PMT(-1,10,100)", "$ERROR_RATE_TOO_LOW", 0},
        {"$PMT(-1.5,10,100)", "$ERROR_RATE_TOO_LOW", 0},
        {"$PMT(0.05,0,100)", "$ERROR_NO_PERIODS", 0},
        {"$PMT(0.05,-3,100)", "$ERROR_NO_PERIODS", 0},
        {"$FV(0.05,10,1000)", "1628.8946267774415", 8},
        {"$FV(0,5,123.25)", "123.25", 0},
        {"$FV(0.05,-10,1000)", "613.9132535407593", 8},
        {"$FV(1E-15,1E15,1)", "2.718281828459044", 8},
        {"$FV(-0.5,3,80)", "10.0", 2},
        {"$FV(1,1000,1)", "1.0715086071862673e+301", 700},
        {"$FV(0.05/12,360,1)", "4.467744314006132", 4},
        {"$FV(-1,3,80)", "$ERROR_RATE_TOO_LOW", 0},
        {"$EFFRATE(0.05,12)", "0.05116189788173319", 8},
        {"$EFFRATE(0.05,1)", "0.05", 2},
        {"$EFFRATE(1E-12,365)", "1.0000000000004986e-12", 8},
        {"$EFFRATE(12,12)", "4095.0", 10},
        {"$EFFRATE(0.05,0)", "$ERROR_NO_PERIODS", 0},
        {"$EFFRATE(-24,12)", "$ERROR_RATE_TOO_LOW", 0},
    };
    Check(rows);
}

// $GCD, $LCM, $ISPRIME, $NCR and $FACT: exact where the answer is a whole number up to 2^53
// (and $FACT to 22!), signs and zeros, the largest prime below 2^53 and a product of two
// primes that only the last divisors find, and the errors of their arguments.
TEST_F(LibraryTest, WholeNumbersAreExactUpTo2To53) {
    const RLibraryRow rows[] = {
        {"$GCD(1071,462)", "21.0", 0},
        {"$GCD(-12,18)", "6.0", 0},
        {"$GCD(0,0)", "0", 0},
        {"$GCD(0,-5)", "5.0", 0},
        {"$GCD(2^53,6)", "2.0", 0},
        {"$GCD(2^53,2^53-1)", "1.0", 0},
        {"$GCD(6E15,4E15)", "2000000000000000.0", 0},
        {"$GCD(2.5,5)", "$ERROR_NOT_WHOLE", 0},
        {"$GCD(2^54,2)", "$ERROR_TOO_LARGE", 0},
        {"$LCM(4,6)", "12.0", 0},
        {"$LCM(-4,6)", "12.0", 0},
        {"$LCM(0,5)", "0", 0},
        {"$LCM(2^26+1,2^26-1)", "4503599627370495.0", 0},
        {"$LCM(2^27+1,2^27-1)", "$ERROR_TOO_LARGE", 0},
        {"$LCM(1.5,2)", "$ERROR_NOT_WHOLE", 0},
        {"$ISPRIME(2)", "1.0", 0},
        {"$ISPRIME(3)", "1.0", 0},
        {"$ISPRIME(4)", "0", 0},
        {"$ISPRIME(1)", "0", 0},
        {"$ISPRIME(0)", "0", 0},
        {"$ISPRIME(-7)", "0", 0},
        {"$ISPRIME(25)", "0", 0},
        {"$ISPRIME(49)", "0", 0},
        {"$ISPRIME(97)", "1.0", 0},
        {"$ISPRIME(2147483647)", "1.0", 0},
        {"$ISPRIME(2147483649)", "0", 0},
        {"$ISPRIME(2147483629)", "1.0", 0},
        {"$ISPRIME(9007199254740881)", "1.0", 0},
        {"$ISPRIME(9007195909437503)", "0", 0},
        {"$ISPRIME(7.5)", "$ERROR_NOT_WHOLE", 0},
        {"$ISPRIME(2^53+2)", "$ERROR_TOO_LARGE", 0},
        {"$NCR(49,6)", "13983816.0", 0},
        {"$NCR(10,0)", "1.0", 0},
        {"$NCR(10,10)", "1.0", 0},
        {"$NCR(5,7)", "0", 0},
        {"$NCR(0,0)", "1.0", 0},
        {"$NCR(56,28)", "7648690600760440.0", 0},
        {"$NCR(54,27)", "1946939425648112.0", 0},
        {"$NCR(60,30)", "1.1826458156486142e+17", 200},
        {"$NCR(67,33)", "1.4226520737620287e+19", 200},
        {"$NCR(1000,500)", "2.7028824094543655e+299", 200},
        {"$NCR(1029,514)", "1.429820686498904e+308", 200},
        {"$NCR(2^53,1)", "9007199254740992.0", 0},
        {"$NCR(2^53,2)", "4.0564819207303336e+31", 4},
        {"$NCR(5.5,2)", "$ERROR_NOT_WHOLE", 0},
        {"$NCR(-5,2)", "$ERROR_NEGATIVE", 0},
        {"$NCR(5,-1)", "$ERROR_NEGATIVE", 0},
        {"$NCR(2^53+2,1)", "$ERROR_TOO_LARGE", 0},
        {"$NCR(1100,550)", "Floating point overflow", 0},
        {"$FACT(0)", "1.0", 0},
        {"$FACT(1)", "1.0", 0},
        {"$FACT(10)", "3628800.0", 0},
        {"$FACT(20)", "2.43290200817664e+18", 0},
        {"$FACT(22)", "1.1240007277776077e+21", 0},
        {"$FACT(23)", "2.585201673888498e+22", 50},
        {"$FACT(50)", "3.0414093201713376e+64", 50},
        {"$FACT(100)", "9.332621544394415e+157", 50},
        {"$FACT(170)", "7.257415615307999e+306", 50},
        {"$FACT(-1)", "$ERROR_NEGATIVE", 0},
        {"$FACT(2.5)", "$ERROR_NOT_WHOLE", 0},
        {"$FACT(-2.5)", "$ERROR_NOT_WHOLE", 0},
        {"$FACT(171)", "$ERROR_TOO_LARGE", 0},
    };
    Check(rows);
}

// $HYP of legs near the ends of the range; $QUAD with a tiny root beside a large one, a
// double root, complex roots, a linear equation, coefficients 600 powers of ten apart, and
// nearly equal roots that B^2-4AC rounded would lose.
TEST_F(LibraryTest, HypAndQuadWithoutOverflowOrCancellation) {
    const RLibraryRow rows[] = {
        {"$HYP(3,4)", "5.0", 1},
        {"$HYP(-5,12)", "13.0", 1},
        {"$HYP(0,0)", "0", 1},
        {"$HYP(0,-7)", "7.0", 1},
        {"$HYP(1E200,1E200)", "1.414213562373095e+200", 1},
        {"$HYP(3E-200,4E-200)", "5e-200", 1},
        {"$HYP(1E308,1E308)", "1.4142135623730951e+308", 1},
        {"$HYP(1,1E-200)", "1.0", 1},
        {"$HYP(1.5,2.5)", "2.9154759474226504", 1},
        {"$HYP(1E-320,1E-320)", "1.414e-320", 1},
        {"$QUAD(1,-3,2)", "2.0", 0},
        {"QUAD_X1", "2.0", 1},
        {"QUAD_X2", "1.0", 1},
        {"$QUAD(1,-1E8,1)", "2.0", 0},
        {"QUAD_X1", "99999999.99999999", 1},
        {"QUAD_X2", "1e-08", 1},
        {"$QUAD(1,2,1)", "1.0", 0},
        {"QUAD_X1", "-1.0", 1},
        {"QUAD_X2", "-1.0", 1},
        {"$QUAD(1,0,1)", "0", 0},
        {"QUAD_X1", "0", 1},
        {"QUAD_X2", "1.0", 1},
        {"$QUAD(1,2,5)", "0", 0},
        {"QUAD_X1", "-1.0", 1},
        {"QUAD_X2", "2.0", 1},
        {"$QUAD(-2,0,8)", "2.0", 0},
        {"QUAD_X1", "2.0", 1},
        {"QUAD_X2", "-2.0", 1},
        {"$QUAD(0,2,-4)", "1.0", 0},
        {"QUAD_X1", "2.0", 1},
        {"QUAD_X2", "2.0", 1},
        {"$QUAD(1,-3,0)", "2.0", 0},
        {"QUAD_X1", "3.0", 1},
        {"QUAD_X2", "0", 1},
        {"$QUAD(1E200,-3E200,2E200)", "2.0", 0},
        {"QUAD_X1", "2.0", 1},
        {"QUAD_X2", "1.0", 1},
        {"$QUAD(1E-200,-3E-200,2E-200)", "2.0", 0},
        {"QUAD_X1", "2.0", 1},
        {"QUAD_X2", "1.0", 1},
        {"$QUAD(1E300,1,-1E-300)", "2.0", 0},
        {"QUAD_X1", "6.180339887498948e-301", 1},
        {"QUAD_X2", "-1.618033988749895e-300", 1},
        {"$QUAD(94906265.625,-189812534,94906268.375)", "2.0", 0},
        {"QUAD_X1", "1.0000000289759583", 1},
        {"QUAD_X2", "1.0", 1},
        {"$QUAD(0,0,5)", "$ERROR_NO_EQUATION", 0},
        {"$QUAD(0,0,0)", "$ERROR_NO_EQUATION", 0},
    };
    Check(rows);
}

// $CBRT of negative and extreme numbers, $LOG1P, $EXPM1 and $POW1P where 1+X loses digits,
// and $EXPONENT2 and $SCALE2 across the whole range.
TEST_F(LibraryTest, CbrtLog1pExpm1Pow1pAndThePowersOf2) {
    const RLibraryRow rows[] = {
        {"$CBRT(27)", "3.0", 1},
        {"$CBRT(-27)", "-3.0", 1},
        {"$CBRT(0)", "0", 1},
        {"$CBRT(2)", "1.2599210498948732", 1},
        {"$CBRT(3)", "1.4422495703074083", 1},
        {"$CBRT(-0.001)", "-0.1", 1},
        {"$CBRT(1E-300)", "1e-100", 1},
        {"$CBRT(-8E300)", "-2e+100", 1},
        {"$CBRT(1E308)", "4.641588833612779e+102", 1},
        {"$CBRT(5E-324)", "1.7031839360032603e-108", 1},
        {"$LOG1P(1E-10)", "9.999999999500001e-11", 2},
        {"$LOG1P(-0.5)", "-0.6931471805599453", 2},
        {"$LOG1P(1)", "0.6931471805599453", 2},
        {"$LOG1P(-0.9999999999999998)", "-36.04365338911715", 2},
        {"$LOG1P(1E-300)", "1e-300", 2},
        {"$LOG1P(1E300)", "690.7755278982137", 2},
        {"$LOG1P(-1E-5)", "-1.0000050000333337e-05", 2},
        {"$LOG1P(3)", "1.3862943611198906", 2},
        {"$LOG1P(-1)", "$ERROR_OUT_OF_DOMAIN", 0},
        {"$POW1P(1E-15,1E15)", "2.718281828459044", 4},
        {"$POW1P(0.5,-3)", "0.2962962962962963", 4},
        {"$POW1P(-0.5,1020)", "8.900295434028806e-308", 708},
        {"$POW1P(3,0.5)", "2.0", 4},
        {"$POW1P(1E-300,1E300)", "2.7182818284590455", 4},
        {"$POW1P(-1,2)", "$ERROR_OUT_OF_DOMAIN", 0},
        {"$EXPONENT2(1000)", "9.0", 0},
        {"$EXPONENT2(1)", "0", 0},
        {"$EXPONENT2(-0.75)", "-1.0", 0},
        {"$EXPONENT2(2^53)", "53.0", 0},
        {"$EXPONENT2(5E-324)", "-1074.0", 0},
        {"$EXPONENT2(1.7E308)", "1023.0", 0},
        {"$EXPONENT2(0)", "0", 0},
        {"$SCALE2(3,10)", "3072.0", 0},
        {"$SCALE2(1,-1074)", "5e-324", 0},
        {"$SCALE2(1E300,-1900)", "1.104099564140148e-272", 0},
        {"$SCALE2(-1E-300,1900)", "-9.057154195860781e+271", 0},
        {"$LOG1P(-2)", "$ERROR_OUT_OF_DOMAIN", 0},
        {"$EXPM1(1E-10)", "1.00000000005e-10", 2},
        {"$EXPM1(-1E-10)", "-9.999999999500001e-11", 2},
        {"$EXPM1(0.5)", "0.6487212707001282", 2},
        {"$EXPM1(-0.5)", "-0.3934693402873666", 2},
        {"$EXPM1(1)", "1.7182818284590453", 2},
        {"$EXPM1(5)", "147.4131591025766", 2},
        {"$EXPM1(-40)", "-1.0", 2},
        {"$EXPM1(1E-300)", "1e-300", 2},
        {"$EXPM1(0.999)", "1.7155649053185666", 2},
    };
    Check(rows);
}

// The unit conversions, against their exact definitions.
TEST_F(LibraryTest, ConversionsToTwoUnitsInTheLastPlace) {
    const RLibraryRow rows[] = {
        {"$CTOF(100)", "212.0", 2},
        {"$CTOF(-40)", "-40.0", 2},
        {"$CTOF(37)", "98.6", 2},
        {"$FTOC(98.6)", "37.0", 2},
        {"$FTOC(-40)", "-40.0", 2},
        {"$KMTOMI(42.195)", "26.218757456454306", 2},
        {"$MITOKM(26.2)", "42.1648128", 2},
        {"$CMTOIN(30.48)", "12.0", 2},
        {"$INTOCM(12)", "30.48", 2},
        {"$KGTOLB(1)", "2.2046226218487757", 2},
        {"$LBTOKG(150)", "68.0388555", 2},
        {"$LTOGAL(1)", "0.2641720523581484", 2},
        {"$GALTOL(2.5)", "9.46352946", 2},
        {"$DEGTORAD(180)", "3.141592653589793", 2},
        {"$DEGTORAD(-45)", "-0.7853981633974483", 2},
        {"$RADTODEG(PAI)", "180.0", 2},
        {"$RADTODEG(1)", "57.29577951308232", 2},
    };
    Check(rows);
}

// The library's macros work on variables of their own: the names a user is likely to give keep
// their values, and every other variable a library macro leaves begins with its name.
TEST_F(LibraryTest, LibraryMacrosLeaveTheUsersVariablesAlone) {
    QTemporaryDir data;
    ASSERT_TRUE(WriteFile(data.filePath(QStringLiteral("SNAPSHOT.DAT")), Snapshot));
    ASSERT_TRUE(QFile::copy(Folder->filePath(QStringLiteral("MACRO.DAT")),
                            data.filePath(QStringLiteral("MACRO.DAT"))));
    const QStringList user = {"A", "B",  "C", "D",  "E",  "F",   "G",   "H", "I",
                              "K", "M",  "N", "P",  "Q",  "R",   "S",   "T", "U",
                              "X", "Y1", "Z", "X1", "X2", "SUM", "MEAN"};
    QStringList lines;
    for (qsizetype i = 0; i < user.size(); ++i)
        lines.append(QStringLiteral("%1=%2").arg(user[i]).arg(i + 1));
    lines << "DATA(1)=3"
          << "DATA(2)=5"
          << "FN=3";
    lines << "$SOLVE(0,1)"
          << "$INTEG(0,1)"
          << "$MEAN(2)"
          << "$SDEV(2)"
          << "$PMT(0.01,12,100)"
          << "$PMT(-0.5,1020,100)"
          << "$FV(0.01,12,100)"
          << "$EFFRATE(0.05,12)"
          << "$EFFRATE(12,12)"
          << "$GCD(12,18)"
          << "$LCM(4,6)"
          << "$ISPRIME(97)"
          << "$NCR(56,28)"
          << "$FACT(5)"
          << "$HYP(3,4)"
          << "$HYP(1E200,1)"
          << "$QUAD(1,-3,2)"
          << "$QUAD(2,1E300,-1E-300)"
          << "$QUAD(1,0,1)"
          << "$CBRT(2)"
          << "$LOG1P(0.5)"
          << "$LOG1P(-0.9999999999999998)"
          << "$EXPM1(0.5)"
          << "$POW1P(0.5,3)"
          << "$EXPONENT2(1E-300)"
          << "$SCALE2(1,3000)"
          << "$CTOF(1)"
          << "$FTOC(1)"
          << "$KMTOMI(1)"
          << "$MITOKM(1)"
          << "$CMTOIN(1)"
          << "$INTOCM(1)"
          << "$KGTOLB(1)"
          << "$LBTOKG(1)"
          << "$LTOGAL(1)"
          << "$GALTOL(1)"
          << "$DEGTORAD(1)"
          << "$RADTODEG(1)"
          << "$FACT(-1)"
          << "$SOLVE(5,6)";
    for (const QString& name : user)
        lines.append(name);
    const RSeparateRun run =
        RunCalc({QStringLiteral("--data"), data.path(), QStringLiteral("--save")},
                lines.join(u'\n').toUtf8() + '\n');
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QStringList shown = run.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), lines.size()) << run.Output.toStdString();
    for (qsizetype i = 0; i < user.size(); ++i)
        EXPECT_EQ(shown.at(shown.size() - user.size() + i), QString::number(i + 1))
            << user[i].toStdString();

    // The snapshot holds those, FN, and the library's own.
    QFile snapshot(data.filePath(QStringLiteral("SNAPSHOT.DAT")));
    ASSERT_TRUE(snapshot.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(snapshot.readAll());
    const QString variables =
        text.section(QStringLiteral("<VAR>"), 1).section(QStringLiteral("</VAR>"), 0, 0);
    const QRegularExpression libraryName(QStringLiteral(
        "^(SOLVE|INTEG|MEAN|SDEV|PMT|FV|EFFRATE|GCD|LCM|ISPRIME|NCR|FACT|HYP|QUAD|CBRT|LOG1P|"
        "EXPM1|POW1P|EXPONENT2|SCALE2|CTOF|FTOC|KMTOMI|MITOKM|CMTOIN|INTOCM|KGTOLB|LBTOKG|"
        "LTOGAL|GALTOL|DEGTORAD|RADTODEG)_[A-Z0-9]+$|^ERROR_[A-Z_]+$"));
    int library = 0;
    for (const QString& line : variables.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString name = line.section(u',', 0, 0);
        if (user.contains(name) || name == QStringLiteral("FN") || name == QStringLiteral("Y"))
            continue;
        EXPECT_TRUE(libraryName.match(name).hasMatch()) << name.toStdString();
        ++library;
    }
    EXPECT_GT(library, 30) << "the snapshot was read wrongly: " << text.toStdString();
}

// Importing the library merges it into the user's macros: a macro of a library name is
// replaced, the others stay as they were.
TEST(LibraryImport, MergesWithTheUsersMacros) {
    QTemporaryDir data;
    ASSERT_TRUE(WriteFile(data.filePath(QStringLiteral("MACRO.DAT")),
                          "\\$MINE\r\nZ = 42\r\n\\END\r\n\\$HYP\r\nH = 0\r\n\\END\r\n"));
    const RSeparateRun import = RunCalc(
        {QStringLiteral("--data"), data.path(), QStringLiteral("--import"),
         QStringLiteral(ZT9_LIBRARY_PATH), QStringLiteral("$MINE"), QStringLiteral("$HYP(5,12)")});
    ASSERT_EQ(import.ExitCode, 0) << import.Errors.toStdString();
    const QStringList lines = import.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QStringLiteral("$SOLVE inserted"));
    EXPECT_TRUE(lines.contains(QStringLiteral("$HYP replaced")));
    EXPECT_EQ(lines.filter(QStringLiteral(" replaced")).size(), 1);
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"42", "13"}));

    const RSeparateRun list =
        RunCalc({QStringLiteral("--data"), data.path(), QStringLiteral("--list")});
    const QStringList names = list.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), QStringList({"$MINE", "$HYP"}));
}

// The library is written as the display shows text, in capitals and the display's characters,
// so that an import stores it unchanged and an export gives back its blocks as they stand in
// the file; and each block opens with its comment.
TEST(LibraryImport, ExportGivesBackTheBlocksOfTheFile) {
    QFile file(QStringLiteral(ZT9_LIBRARY_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList blocks;
    bool inBlock = false;
    for (const QString& line : lines) {
        if (!inBlock && line.startsWith(QStringLiteral("\\$"))) {
            inBlock = true;
            blocks.append(line);
            continue;
        }
        if (!inBlock)
            continue;
        if (blocks.last().startsWith(QStringLiteral("\\$"))) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("# "))) << blocks.last().toStdString();
        }
        blocks.append(line);
        inBlock = line != QStringLiteral("\\END");
    }
    QTemporaryDir data;
    const RSeparateRun run = RunCalc({QStringLiteral("--data"), data.path(),
                                      QStringLiteral("--import"), QStringLiteral(ZT9_LIBRARY_PATH),
                                      QStringLiteral("--export"), QStringLiteral("-")});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString();
    const qsizetype first = run.Output.indexOf(QStringLiteral("\\$SOLVE\n"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(run.Output.mid(first), blocks.join(u'\n') + u'\n');
}

// The example in each macro's comment is what the macro gives, as the answer row shows it: with
// $F and DATA as the comments of $SOLVE, $INTEG, $MEAN and $SDEV set them. Every macro but the
// parts of $INTEG and the errors has one.
TEST(LibraryImport, TheExamplesInTheCommentsHold) {
    QFile file(QStringLiteral(ZT9_LIBRARY_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression example(
        QStringLiteral(
            R"(^# .*?(\$([A-Z0-9_]+)\((?:[^()]|\([^()]*\))*\)) GIVES (\S+?)[.,]?(?:\s|$))"),
        QRegularExpression::MultilineOption);
    QStringList lines = {"DATA(1)=2", "DATA(2)=4", "DATA(3)=4", "DATA(4)=5"};
    QStringList shown;
    QStringList named;
    for (auto match = example.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        lines << found.captured(1) << found.captured(3);
        named.append(QStringLiteral("$") + found.captured(2));
    }
    const QRegularExpression block(QStringLiteral(R"(^\\(\$[A-Z0-9_]+)$)"),
                                   QRegularExpression::MultilineOption);
    for (auto match = block.globalMatch(text); match.hasNext();) {
        const QString name = match.next().captured(1);
        const bool part = name.startsWith(QStringLiteral("$ERROR_")) ||
                          name.startsWith(QStringLiteral("$INTEG_"));
        EXPECT_TRUE(part || named.contains(name)) << name.toStdString() << " has no example";
    }

    QTemporaryDir data;
    ASSERT_TRUE(WriteFile(data.filePath(QStringLiteral("SNAPSHOT.DAT")), Snapshot));
    const QString function = data.filePath(QStringLiteral("F.TXT"));
    ASSERT_TRUE(WriteFile(function, "\\$F\nY = $1^2 - 2\n\\END\n"));
    const RSeparateRun import =
        RunCalc({QStringLiteral("--data"), data.path(), QStringLiteral("--import"),
                 QStringLiteral(ZT9_LIBRARY_PATH), QStringLiteral("--import"), function});
    ASSERT_EQ(import.ExitCode, 0) << import.Errors.toStdString();
    const RSeparateRun run =
        RunCalc({QStringLiteral("--data"), data.path()}, lines.join(u'\n').toUtf8() + '\n');
    const QStringList answers = run.Output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(answers.size(), lines.size()) << run.Output.toStdString();
    for (qsizetype i = 4; i + 1 < lines.size(); i += 2)
        EXPECT_EQ(answers[i].toStdString(), answers[i + 1].toStdString())
            << lines[i].toStdString() << " gives " << answers[i].toStdString() << ", not "
            << lines[i + 1].toStdString();
}

} // namespace
