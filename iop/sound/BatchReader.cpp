/*
 * Walks a batch word by word, and the pass decides whether a command is carried out, stepped over
 * or ends the walk.
 */
#include "iop/sound/BatchReader.h"

using namespace SoundProtocol;

namespace
{
enum class Action
{
    Execute,
    Skip,
    End,
};

Action ActionOf(BatchPass pass, uint32_t word)
{
    // Checked first in both passes, so the size is not negative when RunBatchPass casts it to
    // unsigned.
    if (PayloadSize(word) < 0)
    {
        return Action::End;
    }
    SoundCommand command = SoundCommand(word);
    if (pass == BatchPass::Stops)
    {
        return command == SoundCommand::StopInstance ? Action::Execute : Action::Skip;
    }
    if (command == SoundCommand::Reserved)
    {
        return Action::End;
    }
    return command == SoundCommand::StopInstance ? Action::Skip : Action::Execute;
}
} // namespace

uint32_t RunBatchPass(const uint8_t* batch, uint32_t size, BatchPass pass, BatchCommandFunction execute, void* context)
{
    uint32_t executed = 0;
    uint32_t at = 0;
    // Without the first test, size - 4 would wrap round for a size below 4.
    while (size >= 4 && at <= size - 4)
    {
        uint32_t word = Get32(batch, at);
        Action action = ActionOf(pass, word);
        if (action == Action::End)
        {
            break;
        }
        uint32_t payload = uint32_t(PayloadSize(word));
        // With size 12 and at 4, 4 payload bytes remain, so a payload of 8 ends the pass.
        if (payload > size - at - 4)
        {
            break;
        }
        if (action == Action::Execute)
        {
            execute(context, SoundCommand(word), batch + at + 4);
            ++executed;
        }
        at += 4 + payload;
    }
    return executed;
}
