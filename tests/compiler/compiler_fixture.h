#pragma once

#include "compiler/classifier.h"
#include "compiler/macro_calls.h"
#include "engine/disassembler.h"
#include "engine/equation_eval.h"
#include "tests/support/qt_print.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The stored macros a program may call, by name.
struct RMacroTable : RMacroSource {
    QMap<QString, QStringList> Macros;

    const QStringList* FindMacroLines(const QString& name) const override {
        const auto found = Macros.constFind(name);
        return found == Macros.cend() ? nullptr : &*found;
    }
};

// An evaluator set up as the window sets it up: one group, "PAI" bound to pi, nothing
// writable. Tests add a subscripted reserved name R (kind 2, count 2) and arrays as needed.
class CompilerFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    void Reset() {
        Evaluator = std::make_unique<REquationEval>(1);
        Evaluator->CurrentGroup = 0;
        Evaluator->RegisterReserved(QStringLiteral("PAI"), 1, 0);
        Evaluator->BindReservedCell(1, 0, &Pi);
        Evaluator->SetWritableKind(0, 0);
    }

    void AddSubscriptedReserved() {
        Evaluator->RegisterReserved(QStringLiteral("R"), 2, 2);
        for (int i = 0; i <= 2; ++i) {
            Evaluator->BindReservedCell(2, i, &Cells[i]);
        }
    }

    void AddArray(const QString& name, int size) {
        ASSERT_EQ(Evaluator->DefineArray(name, size, nullptr), 0);
    }

    // Value of a local variable; fails the test when it does not exist.
    double Value(const QString& name) {
        const int index = Evaluator->FindVariable(Evaluator->LocalKey(name));
        EXPECT_GT(index, 0) << "no variable " << name.toStdString();
        return index > 0 ? Evaluator->Variables.at(index - 1).Value : 0.0;
    }

    ByteCode& Code() { return Evaluator->Groups.at(0).Code; }

    // The compiled code as the disassembler shows it.
    QStringList Explain() { return Disassemble(*Evaluator, Code()); }

    static QString Hex(const ByteCode& code) {
        QStringList bytes;
        for (const std::int8_t byte : code) {
            bytes << QStringLiteral("%1")
                         .arg(static_cast<unsigned>(static_cast<std::uint8_t>(byte)), 2, 16,
                              QLatin1Char('0'))
                         .toUpper();
        }
        return bytes.join(QLatin1Char(' '));
    }

    static std::string Joined(const QStringList& lines) {
        return lines.join(QStringLiteral(" | ")).toStdString();
    }

    double Pi = 3.141592653589793;
    double Cells[3] = {10.0, 11.0, 12.0};
    std::unique_ptr<REquationEval> Evaluator;
};
