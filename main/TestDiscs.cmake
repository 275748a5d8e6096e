# Makes the discs that the game's start-up tests run on, each a folder below OUTPUT, from the sample disc:
#   cmake -DSAMPLE_DISC=folder -DSOURCES=folder -DMAKE_ARCHIVE=program -DOUTPUT=folder -P TestDiscs.cmake
#   empty/              a folder with nothing in it
#   fifo-archive/       FILES.DAT is a FIFO that nobody writes
#   fifo-config/        SYSTEM.CNF is a FIFO that nobody writes
#   missing-part/       FILES.DAT without its part files
#   no-config/          no SYSTEM.CNF
#   no-user-settings/   an archive without DrovMarkUserSettings.ini
#   american/           the sample disc with the start-up configuration of an American edition
#   bad-settings/       an archive whose DrovmarkPS2.ini holds a NUL byte, so it is no text file
#   odd-settings/       an archive whose DrovmarkPS2.ini holds values of the wrong kind and lines no reader takes
# Made afresh each time, so that a run never finds what an earlier one left.
file(REMOVE_RECURSE ${OUTPUT})

# PARTS copies every part file of the archive (FILES01.DAT, FILES02.DAT, ...): their number grows with the disc.
function(make_disc name)
    cmake_parse_arguments(ARG "PARTS" "" "COPY;FIFO" ${ARGN})
    file(MAKE_DIRECTORY ${OUTPUT}/${name})
    if(ARG_PARTS)
        file(GLOB parts RELATIVE ${SAMPLE_DISC} ${SAMPLE_DISC}/FILES[0-9][0-9].DAT)
        list(APPEND ARG_COPY ${parts})
    endif()
    foreach(file ${ARG_COPY})
        file(COPY ${SAMPLE_DISC}/${file} DESTINATION ${OUTPUT}/${name})
    endforeach()
    foreach(file ${ARG_FIFO})
        execute_process(COMMAND mkfifo ${OUTPUT}/${name}/${file} RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "mkfifo ${OUTPUT}/${name}/${file} failed: ${status}")
        endif()
    endforeach()
endfunction()

# An archive of the given settings folder, with the sample disc's start-up configuration.
function(make_archive_disc name folder)
    file(MAKE_DIRECTORY ${OUTPUT}/${name})
    execute_process(COMMAND ${MAKE_ARCHIVE} ${folder} ${OUTPUT}/${name}/FILES.DAT RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "make_archive ${folder} failed: ${status}")
    endif()
    file(COPY ${SAMPLE_DISC}/SYSTEM.CNF DESTINATION ${OUTPUT}/${name})
endfunction()

make_disc(empty)
make_disc(fifo-archive COPY SYSTEM.CNF FIFO FILES.DAT)
make_disc(fifo-config PARTS COPY FILES.DAT FIFO SYSTEM.CNF)
make_disc(missing-part COPY FILES.DAT SYSTEM.CNF)
make_disc(no-config PARTS COPY FILES.DAT)
make_disc(american PARTS COPY FILES.DAT)
file(WRITE ${OUTPUT}/american/SYSTEM.CNF "BOOT2 = cdrom0:\\MPVR_729.15;1\nVER = 1.00\nVMODE = NTSC\n")

set(sources ${OUTPUT}/sources)
file(MAKE_DIRECTORY ${sources}/main-only ${sources}/bad)
file(COPY ${SOURCES}/DrovmarkPS2.ini DESTINATION ${sources}/main-only)
make_archive_disc(no-user-settings ${sources}/main-only)
execute_process(COMMAND printf "[Paths]\\000\\n" OUTPUT_FILE ${sources}/bad/DrovmarkPS2.ini)
file(COPY ${SOURCES}/DrovMarkUserSettings.ini DESTINATION ${sources}/bad)
make_archive_disc(bad-settings ${sources}/bad)
file(MAKE_DIRECTORY ${sources}/odd)
file(WRITE ${sources}/odd/DrovmarkPS2.ini "[Input Devices]\nMouse = maybe\nno equals sign\n[Audio\n[Audio]\n"
                                          "Master Volume = 2\n")
file(COPY ${SOURCES}/DrovMarkUserSettings.ini DESTINATION ${sources}/odd)
make_archive_disc(odd-settings ${sources}/odd)
