# The sample level played by `game` on damaged input: a disc whose level lump is spoilt, and a profile on the card that
# is spoilt. Each damaged lump ends the run with the reader's error and the driver's reason (status 1) before anything
# is played or written to the card; a damaged profile is said to be damaged, left on the card byte for byte, and the
# level is played with the story mode's default profile. A second run with a good profile loads it and adds to it.
#
# Included from tests/main/CMakeLists.txt, this file adds the tests. Run as a script it makes their input:
#   cmake -DMODE=discs -DSTAGING=folder -DDISC=folder -DMAKE_ARCHIVE=program -DOUTPUT=folder -P SampleLevelBadInput.cmake
#     OUTPUT/<name>/ for each spoilt disc: the disc's files (STAGING, as the data build laid them out) with the level lump
#     "Level.Sample" spoilt, archived again as the data build archives them, beside the disc's SYSTEM.CNF and links to
#     its SOUND/ and MOVIE/:
#       cut/     the lump cut short in its string table (its first 1000 bytes)
#       magic/   the lump's header begins "Kore" instead of "Core"
#       play/    the lump without its last 1000 bytes: cut in the records of what is played (the level's world comes
#                first and is whole)
#       script/  the level lump whole, but the story mode's lump "GameMode.Story" with its compiled chunk's version
#                byte made 0, so that the script library refuses the chunk
#   cmake -DMODE=profile -DSAVE=file -DHOW=cut|digest -DKEEP=file -P SampleLevelBadInput.cmake
#     spoils the profile file SAVE (1380 bytes: header, record, digest) in place, cut to its first 700 bytes or with its
#     16-byte digest made zero, and keeps a copy of the spoilt file as KEEP.
if(CMAKE_SCRIPT_MODE_FILE)
    # The first bytes of the file, or the file with bytes put in at an offset, written through the shell's tools:
    # CMake itself writes no binary bytes.
    function(keep_first file count)
        execute_process(COMMAND head -c ${count} ${file} OUTPUT_FILE ${file}.part RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "head -c ${count} ${file} failed: ${status}")
        endif()
        file(RENAME ${file}.part ${file})
    endfunction()
    function(put_bytes file offset count source)
        execute_process(COMMAND dd if=${source} of=${file} bs=1 seek=${offset} count=${count} conv=notrunc
                        RESULT_VARIABLE status ERROR_QUIET)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "dd into ${file} at ${offset} failed: ${status}")
        endif()
    endfunction()

    if(MODE STREQUAL "discs")
        # Made afresh each time, so that a run never finds what an earlier one left.
        file(REMOVE_RECURSE ${OUTPUT})
        foreach(name cut magic play script)
            set(staging ${OUTPUT}/staging-${name})
            file(MAKE_DIRECTORY ${staging})
            file(COPY ${STAGING}/ DESTINATION ${staging})
            set(lump ${staging}/LocalCache.PS2/Lumps/Level.Sample.core)
            file(SIZE ${lump} size)
            if(name STREQUAL "script")
                set(lump ${staging}/LocalCache.PS2/Lumps/GameMode.Story.core)
                file(READ ${lump} hex HEX)
                # The chunk's signature, ESC "Lua"; its version byte follows.
                string(FIND "${hex}" "1b4c7561" at)
                if(at LESS 0)
                    message(FATAL_ERROR "${lump} holds no compiled chunk")
                endif()
                math(EXPR version "${at} / 2 + 4")
                put_bytes(${lump} ${version} 1 /dev/zero)
            elseif(name STREQUAL "cut")
                keep_first(${lump} 1000)
            elseif(name STREQUAL "magic")
                file(WRITE ${OUTPUT}/kore "Kore")
                put_bytes(${lump} 0 4 ${OUTPUT}/kore)
            else()
                math(EXPR kept "${size} - 1000")
                keep_first(${lump} ${kept})
            endif()
            file(MAKE_DIRECTORY ${OUTPUT}/${name})
            execute_process(COMMAND ${MAKE_ARCHIVE} --part-size 262144 ${staging} ${OUTPUT}/${name}/FILES.DAT
                            RESULT_VARIABLE status OUTPUT_QUIET)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "make_archive ${staging} failed: ${status}")
            endif()
            file(REMOVE_RECURSE ${staging})
            file(COPY ${DISC}/SYSTEM.CNF DESTINATION ${OUTPUT}/${name})
            foreach(folder SOUND MOVIE)
                file(CREATE_LINK ${DISC}/${folder} ${OUTPUT}/${name}/${folder} SYMBOLIC)
            endforeach()
        endforeach()
    elseif(MODE STREQUAL "profile")
        file(SIZE ${SAVE} size)
        if(NOT size EQUAL 1380)
            message(FATAL_ERROR "${SAVE} has ${size} bytes, not a profile file's 1380")
        endif()
        if(HOW STREQUAL "cut")
            keep_first(${SAVE} 700)
        else()
            put_bytes(${SAVE} 1364 16 /dev/zero)
        endif()
        file(COPY_FILE ${SAVE} ${KEEP})
    else()
        message(FATAL_ERROR "MODE must be discs or profile, not \"${MODE}\"")
    endif()
    return()
endif()

set(bad_input ${CMAKE_CURRENT_BINARY_DIR}/sample-bad-input)
set(bad_discs ${bad_input}/discs)
set(bad_homes ${bad_input}/homes)
set(bad_script ${CMAKE_CURRENT_LIST_FILE})
set(bad_level --level=Sample --mode=Story --mission=Sample --frames=20 --seed=1)

add_test(NAME main.game.MakeSampleDiscsWithASpoiltLevelLump
         COMMAND ${CMAKE_COMMAND} -DMODE=discs -DSTAGING=${DROVMARK_DATA_DIR}/files -DDISC=${DROVMARK_DISC_DIR}
                 -DMAKE_ARCHIVE=$<TARGET_FILE:make_archive> -DOUTPUT=${bad_discs} -P ${bad_script})
set_tests_properties(main.game.MakeSampleDiscsWithASpoiltLevelLump PROPERTIES LABELS main FIXTURES_SETUP bad-sample-discs)
add_test(NAME main.game.BadInputHomesStartEmpty COMMAND ${CMAKE_COMMAND} -E rm -rf ${bad_homes})
set_tests_properties(main.game.BadInputHomesStartEmpty PROPERTIES LABELS main FIXTURES_SETUP bad-input-homes)

# A spoilt level lump: the reader says what is wrong with the file, the driver that the level cannot be played, and
# the status is 1; the level is not played. The run with a profile writes nothing to the card.
set(bad_lump_reason "The level \"Sample\" cannot be played: its lump \"Level.Sample\" could not be read")
game_test(ASampleLevelLumpCutShortEndsTheRun ARGUMENTS --disc=${bad_discs}/cut ${bad_level} STATUS 1
          FIXTURES bad-sample-discs
          EXPECT "Error in object file 'cache:Lumps/Level.Sample.core': a block of [0-9]+ bytes at offset [0-9]+ runs past the end of the file \\(1000 bytes\\)"
                 "${bad_lump_reason}"
          REFUSE "Game 1")
game_test(ASampleLevelLumpWithAWrongMagicEndsTheRun ARGUMENTS --disc=${bad_discs}/magic ${bad_level} STATUS 1
          FIXTURES bad-sample-discs
          EXPECT "Error in object file 'cache:Lumps/Level.Sample.core': not an object file \\(the header is not \"Core<1.77><PSX2>\"\\)"
                 "${bad_lump_reason}"
          REFUSE "Game 1")
game_test(ASampleLevelLumpCutInItsPlayPartEndsTheRunAndWritesNoProfile
          ARGUMENTS --disc=${bad_discs}/play ${bad_level} --profile=Tester STATUS 1
          FIXTURES "bad-sample-discs;bad-input-homes"
          EXPECT "Error in object file 'cache:Lumps/Level.Sample.core': a block of [0-9]+ bytes at offset [0-9]+ runs past the end of the file"
                 "${bad_lump_reason}"
          REFUSE "Game 1|was made|was saved")
set_tests_properties(main.game.ASampleLevelLumpCutInItsPlayPartEndsTheRunAndWritesNoProfile PROPERTIES
                     ENVIRONMENT "XDG_DATA_HOME=${bad_homes}/unplayable")

# A game-mode script whose chunk is refused leaves the level nothing that could end it: the run ends with the
# refusal and the reason, status 1, before anything is played.
game_test(ASampleGameModeScriptWhoseChunkIsRefusedEndsTheRun ARGUMENTS --disc=${bad_discs}/script ${bad_level}
          STATUS 1 FIXTURES bad-sample-discs
          EXPECT "The compiled chunk of the script \"[^\"]*\" is refused: the script chunk's header does not match"
                 "The level \"Sample\" cannot be played: its game-mode script \"[^\"]*\" holds no script that can run"
          REFUSE "Game 1")

# A second run with the profile of the first loads it and adds its level to it; the frames run out, so the level
# counts as played, not won.
set(bad_save_id BEGQWT-6183026426F61)
game_test(TheFirstSampleRunWithAProfileMakesAndSavesIt ARGUMENTS ${bad_level} --profile=Tester
          FIXTURES bad-input-homes
          EXPECT "The profile \"Tester\" was made on the memory card as MC00:${bad_save_id}"
                 "The profile \"Tester\" was saved to MC00:${bad_save_id}: 1 level played, 0 won")
set_tests_properties(main.game.TheFirstSampleRunWithAProfileMakesAndSavesIt PROPERTIES
                     FIXTURES_SETUP bad-input-first-run ENVIRONMENT "XDG_DATA_HOME=${bad_homes}/twice")
game_test(ASecondSampleRunLoadsTheProfileAndAddsToIt ARGUMENTS ${bad_level} --profile=Tester
          FIXTURES "bad-input-homes;bad-input-first-run"
          EXPECT "The profile \"Tester\" was loaded from MC00:${bad_save_id}: 1 level played, 0 won"
                 "The profile \"Tester\" was saved to MC00:${bad_save_id}: 2 levels played, 0 won"
          REFUSE "was made|damaged")
set_tests_properties(main.game.ASecondSampleRunLoadsTheProfileAndAddsToIt PROPERTIES
                     ENVIRONMENT "XDG_DATA_HOME=${bad_homes}/twice")

# A profile cut short, and one whose digest does not match its record: each made by a run of its own, then spoilt.
# The player is told, the save is left as it is, and the level is played with the story mode's default profile, which
# is not saved.
foreach(spoilt CutShort:cut WithAWrongDigest:digest)
    string(REPLACE ":" ";" spoilt ${spoilt})
    list(GET spoilt 0 name)
    list(GET spoilt 1 how)
    set(home ${bad_homes}/${how})
    set(save ${home}/drovmark/memory-cards/mc00/${bad_save_id}/${bad_save_id})
    game_test(ASampleProfileToSpoil${name}IsSaved ARGUMENTS ${bad_level} --profile=Tester FIXTURES bad-input-homes
              EXPECT "The profile \"Tester\" was saved")
    set_tests_properties(main.game.ASampleProfileToSpoil${name}IsSaved PROPERTIES
                         FIXTURES_SETUP bad-profile-${how}-saved ENVIRONMENT "XDG_DATA_HOME=${home}")
    add_test(NAME main.game.TheSampleProfileIsSpoilt${name}
             COMMAND ${CMAKE_COMMAND} -DMODE=profile -DSAVE=${save} -DHOW=${how} -DKEEP=${bad_input}/spoilt-${how}
                     -P ${bad_script})
    set_tests_properties(main.game.TheSampleProfileIsSpoilt${name} PROPERTIES LABELS main
                         FIXTURES_REQUIRED bad-profile-${how}-saved FIXTURES_SETUP bad-profile-${how})
    game_test(ASampleProfile${name}IsLeftAsItIsAndTheLevelIsPlayed ARGUMENTS ${bad_level} --profile=Tester
              FIXTURES "bad-input-homes;bad-profile-${how}"
              EXPECT "The profile \"Tester\" on the memory card is damaged: its save MC00:${bad_save_id} cannot be read; it is left as it is"
                     "Game 1 of the level \"Sample\": the frames ran out after 20 frames"
              REFUSE "was saved|was made|was loaded")
    set_tests_properties(main.game.ASampleProfile${name}IsLeftAsItIsAndTheLevelIsPlayed PROPERTIES
                         ENVIRONMENT "XDG_DATA_HOME=${home}")
    add_test(NAME main.game.TheSampleProfile${name}IsNotWrittenOver
             COMMAND ${CMAKE_COMMAND} -E compare_files ${bad_input}/spoilt-${how} ${save})
    set_tests_properties(main.game.TheSampleProfile${name}IsNotWrittenOver PROPERTIES
                         LABELS main FIXTURES_REQUIRED bad-profile-${how}
                         DEPENDS main.game.ASampleProfile${name}IsLeftAsItIsAndTheLevelIsPlayed)
endforeach()
