// How the script interpreter unwinds, given to every unit of the interpreter when it is built from its sources
// (and to no other code): a Lua error throws an exception of the empty class MyLuaException, and the
// interpreter's protected calls catch exactly that class. Every other exception passes through the interpreter's
// frames untouched, so an error that the interpreter's panic turns into an exception leaves it as that exception;
// a function the interpreter calls must therefore catch its own exceptions.
#pragma once

class MyLuaException
{
};

#define LUAI_THROW(L, c) throw MyLuaException()
#define LUAI_TRY(L, c, a)         \
    try                           \
    {                             \
        a                         \
    }                             \
    catch (const MyLuaException&) \
    {                             \
        if ((c)->status == 0)     \
            (c)->status = -1;     \
    }
#define luai_jmpbuf int
