#pragma once

#include "core/ClassDescriptor.h"
#include "core/SerializableObject.h"

#include <cstdint>

class MsgBase;
class MsgCreate;
class MsgInit;

// The reference-counted engine object, base of nearly every engine class. Its class's CoreClassDescriptor holds the
// message handlers and script methods that its objects answer.
//
// So far this is what the class system and message dispatch need: the reference word with its count, sending
// messages, and the handlers of MsgCreate and MsgInit as hooks for the attributes. Names, attribute access, cloning,
// reference rewiring and the hierarchy links join it here.
class CoreObject : public SerializableObject
{
public:
    using ClassDescriptorType = CoreClassDescriptor;

    DROVMARK_DECLARE_CLASS(CoreObject)

public:
    // The reference word: bits 0-23 the count, 24-29 left to derived classes, 30 "Name is identifier", 31 flagged.
    static constexpr uint32_t kReferenceCountMask = 0x00ffffffu;
    static constexpr uint32_t kNameIsIdentifierBit = 0x40000000u;
    static constexpr uint32_t kFlaggedBit = 0x80000000u;

    CoreObject() = default;
    ~CoreObject() override;

    // Objects come out of construction with count 0; the first owner takes the first reference.
    void AddRef() { ++mReferenceWord; }
    // Drops one reference; the last one destroys the object. Only a holder of a reference may release.
    void Release();
    int32_t GetReferenceCount() const { return static_cast<int32_t>(mReferenceWord & kReferenceCountMask); }

    // Calls the receiver's handler for the message's exact class; false when its class has none.
    bool SendMessage(MsgBase& message);
    static MessageHandler FindHandler(const CoreObject* receiver, const MsgBase& message);

    // The MsgCreate handler: gives the object its extra attribute block and its attribute defaults.
    void InitAttributes(MsgCreate& message);
    // The MsgInit handler: writes every attribute with a setter again through it.
    void ApplyAttributes(MsgInit& message);

protected:
    uint32_t mReferenceWord = 0;
};
