#pragma once

struct lua_State;
struct luaL_Reg;

// The engine's own library of script functions, opened in every script state after Lua's libraries. It silences the
// output functions that scripts call during development, and offers maths on the engine's single-precision numbers
// with the engine's random numbers:
//
//   ceTrace, write, print, DebugText   do nothing, no result
//   abs, ceil, floor, sqrt, deg, rad    of number 1
//   round                               number 1 plus 0.5 (minus 0.5 when negative), truncated toward zero
//   mod                                 floating remainder of number 1 by number 2, with the sign of number 1
//   min, max                            of all arguments (at least one); on equal values the earlier stays
//   random                              [0, 1); (u): [0, u) not rounded; (l, u): l + whole steps below u - l
//   length                              the byte length of string 1
//   sub(s, i [, j])                     bytes i..j of s, counting from 1; negative positions count from the end
//
// Numbers are read as floats and every result is computed in float; a number argument that is missing or not a
// number is a script error naming the argument.

// The library's seventeen name/function pairs in their order, ended by a null pair.
extern const luaL_Reg kScriptLibrary[];

// Sets each function of the library as a global of the state (replacing the base library's "print").
void OpenScriptLibrary(lua_State* state);
