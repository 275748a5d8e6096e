# Makes the system lump's object file text from its source: each line "@glyphs NAME@" becomes the glyph table fontgen
# wrote beside the font NAME (FONTS/NAME.glyphs.txt).
#   cmake -DSOURCE=Custom.SystemOnline.txt -DFONTS=folder -DOUTPUT=text -P SystemOnline.cmake
file(READ ${SOURCE} text)
string(REGEX MATCHALL "@glyphs [A-Za-z0-9_]+@" markers "${text}")
foreach(marker ${markers})
    string(REGEX REPLACE "@glyphs ([A-Za-z0-9_]+)@" "\\1" font "${marker}")
    file(READ ${FONTS}/${font}.glyphs.txt glyphs)
    string(REPLACE "${marker}" "${glyphs}" text "${text}")
endforeach()
file(WRITE ${OUTPUT} "${text}")
