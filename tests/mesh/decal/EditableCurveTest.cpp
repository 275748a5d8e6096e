/*
 * Checks that a curve can be recognised through its CoreStruct base: its type record gives the
 * name EditableCurve, casts work down and up, and an unrelated structure casts to null.
 */
#include "mesh/decal/EditableCurve.h"

#include "render/material/MaterialPrimitiveInfo.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
TEST(EditableCurve, IsKnownByItsTypeRecordAsAStructure)
{
    EditableCurve curve;
    CoreStruct* structure = &curve;
    EXPECT_STREQ(structure->GetRttiNode()->GetName(), "EditableCurve");
    EXPECT_EQ(RttiCast<EditableCurve>(structure), &curve);
    EXPECT_EQ(RttiCast<CoreStruct>(&curve), structure);
    // Another structure is not a curve.
    MaterialPrimitiveInfo other;
    EXPECT_EQ(RttiCast<EditableCurve>(static_cast<CoreStruct*>(&other)), nullptr);
}
} // namespace
