// The field kind and size a column's declared type gives.

#include "StoreTestSupport.h"
#include "store/sqlite/SqliteTypes.h"

#include <gtest/gtest.h>

using store::FieldKind;
using store::sqlite::mapDeclaredType;

namespace {

// Holds one declared column type and what it should map to; size, precision, scale and
// autoIncrement have defaults, so a table row names only what differs, e.g. {"MEMO",
// FieldKind::Memo} expects size 0 and no auto-increment.
struct TypeCase {
    const char *declared;
    FieldKind kind;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool autoIncrement = false;
};

// Lets gtest show a case as its declared text in quotes, so the empty declaration shows as "" and
// not as a blank.
void PrintTo(const TypeCase &c, std::ostream *os) { *os << '"' << c.declared << '"'; }

class DeclaredType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DeclaredType, GivesKindAndSize)
{
    const TypeCase &c = GetParam();
    // The declared text is read as UTF-8 before it is mapped.
    const store::sqlite::DeclaredType t = mapDeclaredType(QString::fromUtf8(c.declared));
    // Both kinds are cast to int so that a mismatch prints as two numbers.
    EXPECT_EQ(int(t.kind), int(c.kind));
    EXPECT_EQ(t.size, c.size);
    EXPECT_EQ(t.autoIncrement, c.autoIncrement);
    // Precision and scale are compared only for Bcd rows that give a precision, e.g. "CURRENCY"
    // expects 19 and 4; for every other row the mapped precision and scale are not checked.
    if (c.kind == FieldKind::Bcd && c.precision) {
        EXPECT_EQ(t.precision, c.precision);
        EXPECT_EQ(t.scale, c.scale);
    }
}

// clang-format off
const TypeCase kTypeCases[] = {
    {"VARCHAR(50)", FieldKind::WideString, 50},
    {"varchar(4)", FieldKind::WideString, 4},
    {"VARCHAR ( 20 )", FieldKind::WideString, 20},
    {"NVARCHAR(100)", FieldKind::WideString, 100},
    {"CHAR(10)", FieldKind::WideString, 10},
    {"TEXT(255)", FieldKind::WideString, 255},
    {"VARYING CHARACTER(255)", FieldKind::WideString, 255},
    {"TEXT", FieldKind::WideString, 0},
    {"", FieldKind::WideString, 0},
    {"MEMO", FieldKind::Memo},
    {"LONGTEXT", FieldKind::Memo},
    {"BLOB", FieldKind::Blob},
    {"LONGBINARY", FieldKind::Blob},
    {"IMAGE", FieldKind::Blob},
    {"INTEGER", FieldKind::Integer},
    {"INT", FieldKind::Integer},
    {"LONG", FieldKind::Integer},
    {"integer", FieldKind::Integer},
    {"INTEGER NOT NULL DEFAULT 0", FieldKind::Integer},
    {"SMALLINT", FieldKind::SmallInt},
    {"SHORT", FieldKind::SmallInt},
    {"BYTE", FieldKind::Word},
    {"TINYINT", FieldKind::Word},
    {"REAL", FieldKind::Float},
    {"DOUBLE", FieldKind::Float},
    {"FLOAT", FieldKind::Float},
    {"SINGLE", FieldKind::Float},
    {"DOUBLE PRECISION", FieldKind::Float},
    {"CURRENCY", FieldKind::Bcd, 0, 19, 4},
    {"DECIMAL(10,2)", FieldKind::Bcd, 0, 10, 2},
    {"NUMERIC(8, 3)", FieldKind::Bcd, 0, 8, 3},
    {"BIT", FieldKind::Boolean},
    {"BOOLEAN", FieldKind::Boolean},
    {"YESNO", FieldKind::Boolean},
    {"DATE", FieldKind::DateTime},
    {"DATETIME", FieldKind::DateTime},
    {"TIME", FieldKind::DateTime},
    {"COUNTER", FieldKind::AutoInc, 0, 0, 0, true},
    {"INTEGER PRIMARY KEY AUTOINCREMENT", FieldKind::AutoInc, 0, 0, 0, true},
    {"integer primary key autoincrement", FieldKind::AutoInc, 0, 0, 0, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DeclaredType, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase> &info) {
                             // The test name keeps only the letters and digits of the declared
                             // text, because gtest allows nothing else in a parameter name:
                             // "VARCHAR ( 20 )" at index 2 becomes "VARCHAR20_2", and "" becomes
                             // "Empty_8".
                             std::string name;
                             // Each char is cast to unsigned char first, because std::isalnum is
                             // undefined for negative values, which the bytes of non-ASCII UTF-8
                             // text would be.
                             for (const char *p = info.param.declared; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return (name.empty() ? std::string("Empty") : name) + "_" + std::to_string(info.index);
                         });

} // namespace
