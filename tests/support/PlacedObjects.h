#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <utility>
#include <vector>

// Objects made in one order that lie in memory in another: Make builds each object of type T in the next of `count`
// blocks taken from operator new (the engine's heap), handed out lowest address first or highest first. A test builds
// one scene twice, its objects made in the same order both times but lying in opposite address orders, and checks
// that nothing it shows follows the addresses. A made object owns its block and goes as any object of operator new
// does (delete, or its last Release); the blocks never handed out are freed with the holder.
template <typename T>
class PlacedObjects
{
public:
    PlacedObjects(int count, bool highestFirst)
    {
        for (int i = 0; i < count; ++i)
        {
            mBlocks.push_back(::operator new(sizeof(T)));
        }
        std::sort(mBlocks.begin(), mBlocks.end(), std::less<void*>());
        if (highestFirst)
        {
            std::reverse(mBlocks.begin(), mBlocks.end());
        }
    }
    PlacedObjects(const PlacedObjects&) = delete;
    PlacedObjects& operator=(const PlacedObjects&) = delete;
    ~PlacedObjects()
    {
        for (size_t i = mNext; i < mBlocks.size(); ++i)
        {
            ::operator delete(mBlocks[i]);
        }
    }

    // Null once every block is taken.
    template <typename... Args>
    T* Make(Args&&... args)
    {
        if (mNext == mBlocks.size())
        {
            return nullptr;
        }
        return new (mBlocks[mNext++]) T(std::forward<Args>(args)...);
    }

private:
    std::vector<void*> mBlocks;
    size_t mNext = 0;
};
