# Makes the object file text of a collision resource from a tree image that collpack wrote: one
# "CollisionResourceAABBTree" named NAME, whose local bounds are BOUNDS (min x y z, max x y z) and whose own data is the
# image, which the resource's tree reads after the attribute values.
#   cmake -DIMAGE=tree.aabb -DNAME=name "-DBOUNDS=x0 y0 z0 x1 y1 z1" -DOUTPUT=text -P CollisionText.cmake
file(READ ${IMAGE} hex HEX)
string(LENGTH "${hex}" digits)
set(text "# Made by CollisionText.cmake from ${IMAGE}.\n")
string(APPEND text "record \"CollisionResourceAABBTree\"\n")
string(APPEND text "entry \"General.Name\" string\n")
string(APPEND text "entry \"General.LocalBounds\" box\n")
string(APPEND text "object 1\n")
string(APPEND text "set \"General.Name\" \"${NAME}\"\n")
string(APPEND text "set \"General.LocalBounds\" ${BOUNDS}\n")
# Thirty-two bytes a line.
set(at 0)
while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 64 chunk)
    string(APPEND text "own hex ${chunk}\n")
    math(EXPR at "${at} + 64")
endwhile()
file(WRITE ${OUTPUT} "${text}")
