/*
 * Checks how pairs of the form "this class before that one" become a single order of classes for
 * each message. The fixture builds descriptors named A to F at run time, so tests can name classes
 * by letter and compare an order as a string such as "ABC". Its tests work on tables of their own,
 * which start empty. The last test instead registers classes that declare relations and reads the
 * result from the table shared by the whole program.
 */
#include "core/object/MessageOrderTable.h"

#include "core/object/ClassDescriptor.h"
#include "core/object/CoreObject.h"
#include "core/object/MsgBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Classes A, B, C, ... made at run time.
class MessageOrderTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"A", "B", "C", "D", "E", "F"})
        {
            // Nodes and descriptors are allocated one by one, so the raw pointers handed out stay
            // valid while the vectors grow.
            mNodes.push_back(std::make_unique<RttiNode>(name, 8, false, nullptr));
            mClasses.push_back(std::make_unique<ClassDescriptor>(&ClassDescriptor::EmptyInit));
            mClasses.back()->SetCreateFunction(nullptr, mNodes.back().get());
            mClasses.back()->SetName(name, 8);
        }
    }

    // Takes 'A' to 'F' only, as the letter's distance from 'A' is the index: 'C' gives 2.
    ClassDescriptor* Class(char name) { return mClasses[static_cast<size_t>(name - 'A')].get(); }

    // Gives "none" if the table does not know the message, and an empty string if it does but has
    // no pairs for it.
    std::string Order(ClassDescriptor* message)
    {
        Array<ClassDescriptor*> order;
        if (!mTable.GetOrder(message, order))
        {
            return "none";
        }
        std::string text;
        for (ClassDescriptor* c : order)
        {
            text += c->GetName().GetText();
        }
        return text;
    }

    bool Add(ClassDescriptor* message, char before, char after)
    {
        return mTable.AddOrder(message, Class(before), Class(after));
    }

    MessageOrderTable mTable;
    // Declared before mClasses so that it is destroyed after it: the descriptors were given raw
    // pointers to these nodes.
    std::vector<std::unique_ptr<RttiNode>> mNodes;
    std::vector<std::unique_ptr<ClassDescriptor>> mClasses;
    ClassDescriptor* mInit = &MsgInit::StaticClassDescriptor;
    ClassDescriptor* mUpdate = &MsgUpdate::StaticClassDescriptor;
};

std::vector<std::string> Names(const Array<ClassDescriptor*>& classes)
{
    std::vector<std::string> names;
    for (ClassDescriptor* c : classes)
    {
        names.push_back(c->GetName().GetText());
    }
    return names;
}

class RelationFirst : public CoreObject
{
    DROVMARK_DECLARE_CLASS(RelationFirst)
};

class RelationSecond : public CoreObject
{
    DROVMARK_DECLARE_CLASS(RelationSecond)
};

class RelationThird : public CoreObject
{
    DROVMARK_DECLARE_CLASS(RelationThird)
};

DROVMARK_DEFINE_CLASS(RelationFirst, CoreObject) {}

// Depends on RelationFirst for MsgMouse, and is served before RelationThird.
DROVMARK_DEFINE_CLASS(RelationSecond, CoreObject)
{
    DROVMARK_RELATION(MsgMouse, RelationFirst);
    DROVMARK_RELATION_BEFORE(MsgMouse, RelationThird);
}

DROVMARK_DEFINE_CLASS(RelationThird, CoreObject) {}
} // namespace

TEST_F(MessageOrderTableTest, ChainsComeOutInOrderWhicheverWayTheyWereDeclared)
{
    EXPECT_TRUE(Add(mInit, 'A', 'B'));
    EXPECT_TRUE(Add(mInit, 'B', 'C'));
    EXPECT_EQ(Order(mInit), "ABC");

    MessageOrderTable reversed;
    EXPECT_TRUE(reversed.AddOrder(mUpdate, Class('B'), Class('C')));
    EXPECT_TRUE(reversed.AddOrder(mUpdate, Class('A'), Class('B')));
    Array<ClassDescriptor*> order;
    ASSERT_TRUE(reversed.GetOrder(mUpdate, order));
    EXPECT_EQ(Names(order), (std::vector<std::string>{"A", "B", "C"}));
    // The class list keeps the order of first mention, which is independent of the order in which
    // messages are served.
    EXPECT_EQ(Names(reversed.GetClasses()), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(MessageOrderTableTest, RepeatsAreKeptOnceAndContradictionsRefused)
{
    EXPECT_TRUE(Add(mInit, 'A', 'B'));
    uint32_t count = mTable.GetChangeCount();
    EXPECT_TRUE(Add(mInit, 'A', 'B'));
    // The count goes up for a repeated pair and for a refused one too, so a higher count does not
    // prove that the order changed.
    EXPECT_EQ(mTable.GetChangeCount(), count + 1);
    EXPECT_FALSE(Add(mInit, 'B', 'A'));
    EXPECT_EQ(mTable.GetChangeCount(), count + 2);
    EXPECT_EQ(Order(mInit), "AB");

    // Through a chain of first successors.
    EXPECT_TRUE(Add(mInit, 'B', 'C'));
    EXPECT_TRUE(Add(mInit, 'C', 'D'));
    // No single pair names both D and A. The contradiction appears only by following A to B, B to
    // C and C to D.
    EXPECT_FALSE(Add(mInit, 'D', 'A'));
    EXPECT_FALSE(Add(mInit, 'C', 'A'));
    EXPECT_FALSE(Add(mInit, 'E', 'E'));
    EXPECT_EQ(Order(mInit), "ABCD");
}

TEST_F(MessageOrderTableTest, PairsThatMustComeEarlierAreMovedForward)
{
    EXPECT_TRUE(Add(mInit, 'B', 'C'));
    EXPECT_TRUE(Add(mInit, 'D', 'A')); // nothing starts at A yet: appended
    // In these results the classes that start a pair come first, in pair order, followed by those
    // that only end one: (B, C) and (D, A) give B, D, then C, A.
    EXPECT_EQ(Order(mInit), "BDCA");
    // A before B goes in front of (B, C); then (D, A) moves in front of it.
    EXPECT_TRUE(Add(mInit, 'A', 'B'));
    EXPECT_EQ(Order(mInit), "DABC");
    EXPECT_TRUE(Add(mInit, 'E', 'D'));
    EXPECT_EQ(Order(mInit), "EDABC");
    // This pair goes to the end of the list, so F follows B but still precedes C, which starts no
    // pair.
    EXPECT_TRUE(Add(mInit, 'F', 'C'));
    EXPECT_EQ(Order(mInit), "EDABFC");
}

TEST_F(MessageOrderTableTest, MessagesAreKeptApart)
{
    EXPECT_EQ(Order(mInit), "none");
    Array<ClassDescriptor*> output;
    // F marks what was in the output beforehand: a failed lookup must leave it alone, and a
    // successful one adds A and B after it.
    output.Add(Class('F'));
    EXPECT_FALSE(mTable.GetOrder(mInit, output));
    EXPECT_EQ(output.GetCount(), 1);
    EXPECT_FALSE(mTable.HasMessage(mInit));

    EXPECT_TRUE(Add(mInit, 'A', 'B'));
    // The reverse of the pair above is no contradiction, because it belongs to another message.
    EXPECT_TRUE(Add(mUpdate, 'B', 'A'));
    EXPECT_EQ(Order(mInit), "AB");
    EXPECT_EQ(Order(mUpdate), "BA");
    EXPECT_TRUE(mTable.GetOrder(mInit, output)); // appended to what is there
    EXPECT_EQ(Names(output), (std::vector<std::string>{"F", "A", "B"}));

    // A message can be known without any pair; its order is then empty, and the lookup still
    // succeeds.
    mTable.AddMessage(&MsgPreLoad::StaticClassDescriptor);
    EXPECT_TRUE(mTable.HasMessage(&MsgPreLoad::StaticClassDescriptor));
    EXPECT_EQ(Order(&MsgPreLoad::StaticClassDescriptor), "");
}

TEST_F(MessageOrderTableTest, ChangeCountAlwaysRises)
{
    EXPECT_EQ(mTable.GetChangeCount(), 0u);
    mTable.AddClass(Class('A'));
    EXPECT_EQ(mTable.GetChangeCount(), 1u);
    // Adding a known class leaves the count alone, whereas repeating a pair raises it.
    mTable.AddClass(Class('A'));
    EXPECT_EQ(mTable.GetChangeCount(), 1u);
    // Two new classes and the declaration.
    EXPECT_TRUE(Add(mInit, 'B', 'C'));
    EXPECT_EQ(mTable.GetChangeCount(), 4u);
    uint32_t last = mTable.GetChangeCount();
    // In turn a repeat, a direct contradiction, a new pair, and a contradiction through A, B, C.
    // The count must rise for all four, whether or not the pair is accepted.
    for (auto [before, after] : {std::pair{'B', 'C'}, std::pair{'C', 'B'}, std::pair{'A', 'B'}, std::pair{'C', 'A'}})
    {
        Add(mInit, before, after);
        EXPECT_GT(mTable.GetChangeCount(), last);
        last = mTable.GetChangeCount();
    }
    EXPECT_EQ(Names(mTable.GetClasses()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(MessageOrderRelations, RegisteredRelationsReachTheProgramTable)
{
    // Only RelationSecond is registered here. Its two relations must be enough to bring the other
    // classes into the table, one on either side of it.
    RelationSecond::StaticClassDescriptor.EnsureRegistered();
    Array<ClassDescriptor*> order;
    ASSERT_TRUE(MessageOrderTable::GetInstance().GetOrder(&MsgMouse::StaticClassDescriptor, order));
    EXPECT_EQ(Names(order), (std::vector<std::string>{"RelationFirst", "RelationSecond", "RelationThird"}));
    EXPECT_TRUE(MessageOrderTable::GetInstance().GetClasses().Contains(&RelationThird::StaticClassDescriptor));
    EXPECT_TRUE(RelationThird::StaticClassDescriptor.IsRegistrationStarted());
}
