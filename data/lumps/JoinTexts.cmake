# Joins the text sources of one lump into one text, in the order given: a level's parts are written apart (its world
# of rooms, lights and sounds; what is played in it) and loaded as one lump.
#   cmake -DSOURCES=a.txt;b.txt -DOUTPUT=text -P JoinTexts.cmake
set(joined "")
foreach(source ${SOURCES})
    file(READ ${source} text)
    string(APPEND joined "${text}\n")
endforeach()
file(WRITE ${OUTPUT} "${joined}")
