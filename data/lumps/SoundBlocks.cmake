# Makes a lump's object file text from its source: each line "@sound FILE@" becomes the sound block of the sample
# SOUNDS/FILE as a sound resource carries it in an object file ("own" lines): the file's size and bytes, no markers, its
# length in samples and its sample rate (from the sample's header: the data size at byte 12 and the rate at byte 16,
# little-endian, 28 samples in every 16 bytes of data after the 64-byte header). Each line "@stream FILE@" becomes the
# block of a stream read from the disc: only the stream's 2048-byte header is carried (the sound driver reads the rest
# from the file the resource names), with the length of one channel (the data size at byte 12 shared by the channels
# at byte 22) and the rate at byte 16. A text with samples and no flags of its own gets "flags 1" (the objects carry
# their data).
#   cmake -DSOURCE=Entity.Radio.txt -DSOUNDS=folder -DOUTPUT=text -P SoundBlocks.cmake
function(le_word hex offset out)
    math(EXPR at "${offset} * 2")
    set(word "")
    foreach(i 3 2 1 0)
        math(EXPR from "${at} + ${i} * 2")
        string(SUBSTRING "${hex}" ${from} 2 byte)
        string(APPEND word "${byte}")
    endforeach()
    math(EXPR value "0x${word}")
    set(${out} ${value} PARENT_SCOPE)
endfunction()

# The block of FILE: the whole sample (limit 0), or a stream's first `limit` bytes, its header, whose length counts one
# of the channels that share its data.
function(sound_block file limit out)
    if(limit GREATER 0)
        file(READ ${file} hex LIMIT ${limit} HEX)
    else()
        file(READ ${file} hex HEX)
    endif()
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    le_word("${hex}" 12 data_size)
    le_word("${hex}" 16 rate)
    set(channels 1)
    if(limit GREATER 0)
        le_word("${hex}" 20 tracks_and_channels)
        math(EXPR channels "(${tracks_and_channels} >> 16) & 0xFFFF")
        if(channels LESS 1)
            message(FATAL_ERROR "The stream ${file} names no channels")
        endif()
    endif()
    math(EXPR samples "${data_size} / ${channels} / 16 * 28")
    set(block "own u32 ${size}\n")
    # Sixteen bytes a line.
    set(bytes "")
    set(at 0)
    while(at LESS digits)
        string(SUBSTRING "${hex}" ${at} 32 chunk)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "u8 0x\\1 " chunk "${chunk}")
        string(APPEND bytes "own ${chunk}\n")
        math(EXPR at "${at} + 32")
    endwhile()
    string(APPEND block "${bytes}own u32 0 u32 ${samples} u32 ${rate}\n")
    set(${out} "${block}" PARENT_SCOPE)
endfunction()

# Splits text before the next line that starts with the given start (after its first character): head is what comes
# before that line, tail the rest (empty when no such line follows).
function(take_until_line text start head tail)
    string(FIND "${text}" "\n${start}" next)
    if(next LESS 0)
        set(${head} "${text}" PARENT_SCOPE)
        set(${tail} "" PARENT_SCOPE)
    else()
        math(EXPR cut "${next} + 1")
        string(SUBSTRING "${text}" 0 ${cut} first)
        string(SUBSTRING "${text}" ${cut} -1 rest)
        set(${head} "${first}" PARENT_SCOPE)
        set(${tail} "${rest}" PARENT_SCOPE)
    endif()
endfunction()

# The text with an empty block ("own u32 0": no data) after each sound object that names no sample, in the records
# that read a block once the file's flags say the objects carry their data. A text joined from several sources (a
# level's world and what is played in it) then carries one source's streams without the other's sounds, which name
# none, being read as damaged.
function(empty_sound_blocks text out)
    set(result "")
    set(rest "${text}")
    while(NOT rest STREQUAL "")
        # One record's part of the text: from its "record" line to the next one.
        take_until_line("${rest}" "record \"" part rest)
        if(part MATCHES "^record \"(SoundResource|InterleavedSoundStream)\"")
            set(objects "")
            while(NOT part STREQUAL "")
                take_until_line("${part}" "object " object part)
                if(object MATCHES "^object " AND NOT object MATCHES "@(sound|stream) [A-Za-z0-9_.]+@")
                    if(NOT object MATCHES "\n$")
                        string(APPEND object "\n")
                    endif()
                    string(APPEND object "own u32 0\n")
                endif()
                string(APPEND objects "${object}")
            endwhile()
            set(part "${objects}")
        endif()
        string(APPEND result "${part}")
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ ${SOURCE} text)
string(REGEX MATCHALL "@(sound|stream) [A-Za-z0-9_.]+@" markers "${text}")
if(markers AND NOT text MATCHES "(^|\n)flags ")
    empty_sound_blocks("${text}" text)
endif()
foreach(marker ${markers})
    string(REGEX REPLACE "@(sound|stream) ([A-Za-z0-9_.]+)@" "\\1;\\2" parts "${marker}")
    list(GET parts 0 kind)
    list(GET parts 1 sound)
    if(kind STREQUAL "stream")
        sound_block(${SOUNDS}/${sound} 2048 block)
    else()
        sound_block(${SOUNDS}/${sound} 0 block)
    endif()
    string(REPLACE "${marker}" "${block}" text "${text}")
endforeach()
# A sound resource reads the block it carries only when the file's flags say its objects carry their data (bit 0):
# without it every sample above would be skipped and the sound would play nothing.
if(markers AND NOT text MATCHES "(^|\n)flags ")
    set(text "flags 1\n${text}")
endif()
file(WRITE ${OUTPUT} "${text}")
