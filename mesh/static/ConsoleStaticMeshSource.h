#pragma once

#include <cstdint>

class CoreObject;
class CoreStreamReader;
class Material;

// The record's source: the aligned reads of an object-file record, and the resolution of a material reference.
class ConsoleStaticMeshSource
{
public:
    virtual ~ConsoleStaticMeshSource() = default;
    // Aligns to 4 counted from the record's block, then reads a little-endian word; false past the end.
    [[nodiscard]] virtual bool ReadAlignedWord(uint32_t& value) = 0;
    [[nodiscard]] virtual bool ReadBytes(void* destination, uint64_t count) = 0;
    virtual void Align(uint32_t alignment) = 0;
    // An aligned object reference to a material, stored into the slot once resolved (a counted reference).
    virtual void ReadMaterial(Material** slot) = 0;
    // True when the record's block data lies in the companion stream (flag bits 0 and 2).
    virtual bool IsDataStreamed() const = 0;
    // True when the object file defers its contents to streaming (flag bit 2), whether or not this record's data came
    // with it.
    virtual bool IsDataDeferred() const = 0;
    virtual uint64_t GetRemaining() const = 0;
    // Reports a fault of the record through the reader's report path.
    virtual void Fail(const char* message) = 0;
};

// The record of an object file being read: the mesh's part of its data block.
class ConsoleStaticMeshReaderSource final : public ConsoleStaticMeshSource
{
public:
    ConsoleStaticMeshReaderSource(CoreStreamReader& reader, CoreObject* owner) : mReader(reader), mOwner(owner) {}

    [[nodiscard]] bool ReadAlignedWord(uint32_t& value) override;
    [[nodiscard]] bool ReadBytes(void* destination, uint64_t count) override;
    void Align(uint32_t alignment) override;
    void ReadMaterial(Material** slot) override;
    bool IsDataStreamed() const override;
    bool IsDataDeferred() const override;
    uint64_t GetRemaining() const override;
    void Fail(const char* message) override;

private:
    CoreStreamReader& mReader;
    CoreObject* mOwner;
};

// A record held in memory (tools, tests and fuzzing): alignment counts from its first byte and every material
// reference reads as none. A streamed record is deferred too, as the object files mark it.
class ConsoleStaticMeshByteSource final : public ConsoleStaticMeshSource
{
public:
    ConsoleStaticMeshByteSource(const uint8_t* data, uint64_t size, bool streamed)
        : ConsoleStaticMeshByteSource(data, size, streamed, streamed)
    {
    }
    ConsoleStaticMeshByteSource(const uint8_t* data, uint64_t size, bool streamed, bool deferred)
        : mData(data), mSize(size), mStreamed(streamed), mDeferred(deferred)
    {
    }

    [[nodiscard]] bool ReadAlignedWord(uint32_t& value) override;
    [[nodiscard]] bool ReadBytes(void* destination, uint64_t count) override;
    void Align(uint32_t alignment) override;
    void ReadMaterial(Material** slot) override;
    bool IsDataStreamed() const override { return mStreamed; }
    bool IsDataDeferred() const override { return mDeferred; }
    uint64_t GetRemaining() const override { return mSize - mPosition; }
    void Fail(const char* message) override;

    bool HasFailed() const { return mFailed; }

private:
    const uint8_t* mData;
    uint64_t mSize;
    uint64_t mPosition = 0;
    bool mStreamed;
    bool mDeferred;
    bool mFailed = false;
};
