/*
 * Checks the order in which DelayedActionQueue runs its actions, how it finds them by object, and
 * what happens when an action adds another while running. LoggedAction writes its execution and
 * its destruction to a shared log, so one comparison shows both the order and the moment at which
 * the queue lets go of each action.
 */
#include "online/session/DelayedAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The log is held by reference and written from the destructor too, so it must outlive the queue.
// The tests declare the log first for that reason: actions still queued at the end of a test are
// destroyed with the queue, while the log exists.
class LoggedAction : public DelayedAction
{
public:
    LoggedAction(float due, std::string name, std::vector<std::string>& log, const void* object = nullptr)
        : DelayedAction(due), mName(std::move(name)), mLog(log), mObject(object)
    {
    }
    ~LoggedAction() override { mLog.push_back("~" + mName); }
    void Execute() override { mLog.push_back(mName); }
    const void* GetObject() const override { return mObject; }

private:
    std::string mName;
    std::vector<std::string>& mLog;
    const void* mObject;
};
} // namespace

TEST(DelayedActionQueue, ActionsRunByDueTimeAndEqualTimesNewestFirst)
{
    std::vector<std::string> log;
    DelayedActionQueue queue;
    queue.Add(std::make_unique<LoggedAction>(2.0f, "a", log));
    queue.Add(std::make_unique<LoggedAction>(1.0f, "b", log));
    queue.Add(std::make_unique<LoggedAction>(2.0f, "c", log));
    queue.Add(std::make_unique<LoggedAction>(3.0f, "d", log));
    queue.RunDue(0.5f);
    EXPECT_TRUE(log.empty());
    queue.RunDue(2.0f);
    // An action due exactly at the given time runs. Of the two due at 2.0, c was added later and
    // goes first, and each action is destroyed before the next one runs. Only d, due at 3.0,
    // remains.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "~b", "c", "~c", "a", "~a"}));
    EXPECT_EQ(queue.GetCount(), 1);
}

TEST(DelayedActionQueue, FindGivesTheFirstActionAboutAnObject)
{
    std::vector<std::string> log;
    int x = 0, y = 0;
    DelayedActionQueue queue;
    queue.Add(std::make_unique<LoggedAction>(1.0f, "a", log, &x));
    queue.Add(std::make_unique<LoggedAction>(2.0f, "b", log, &y));
    queue.Add(std::make_unique<LoggedAction>(3.0f, "c", log, &x));
    // Both a and c are about x, and the one due earlier, at index 0, is returned.
    EXPECT_EQ(queue.Find(&x), 0);
    EXPECT_EQ(queue.Find(&y), 1);
    EXPECT_EQ(queue.Find(&log), -1);
    EXPECT_EQ(queue.Find(nullptr), -1);
}

TEST(DelayedActionQueue, AnActionThatQueuesAnotherFindsTheQueueWhole)
{
    std::vector<std::string> log;
    DelayedActionQueue queue;
    struct Requeue : DelayedAction
    {
        Requeue(DelayedActionQueue& queue, std::vector<std::string>& log)
            : DelayedAction(1.0f), mQueue(queue), mLog(log)
        {
        }
        void Execute() override { mQueue.Add(std::make_unique<LoggedAction>(0.0f, "late", mLog)); }
        DelayedActionQueue& mQueue;
        std::vector<std::string>& mLog;
    };
    queue.Add(std::make_unique<Requeue>(queue, log));
    queue.Add(std::make_unique<LoggedAction>(1.5f, "next", log));
    queue.RunDue(1.0f);
    // The new action is due at 0.0 but does not run in the pass that added it. It waits at the
    // front, ahead of the one due at 1.5, until the next RunDue.
    ASSERT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(queue.At(0)->mDueTime, 0.0f);
    queue.RunDue(2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "~late", "next", "~next"}));
}
