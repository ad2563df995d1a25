// The script number type: 32-bit integers in the patched Lua core, checked
// through the C API on a bare state with no library opened.
extern "C" {
#include <lua.h>
#include <lauxlib.h>
}
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A loop that fails to end must fail the test, not hang it.
void StopRunaway(lua_State *L, lua_Debug *) {
  // The pushed text is the error value. lua_error does not return: it unwinds to the lua_pcall in
  // RunChunk, so a runaway chunk comes back as "error: script ran too long". lua_error adds no
  // position, hence no "?:1:" in front.
  lua_pushstring(L, "script ran too long");
  lua_error(L);
}

// Compiles and runs a chunk named "?" and describes its first result: a
// number as decimal text, a string in double quotes, an error as
// "error: " and Lua's message.
std::string RunChunk(lua_State *L, const char *code) {
  std::string out;
  // The hook fires once 10000000 VM instructions have been counted. Setting it here restarts the
  // count, so chunks that share a state each get the full allowance.
  lua_sethook(L, StopRunaway, LUA_MASKCOUNT, 10000000);
  // The order matters: lua_pcall needs the function that a successful load leaves on the stack.
  // Whichever call fails leaves its message on top, so one lua_tostring serves both. The "=" makes
  // Lua show the rest of the name as it stands, giving "?:1:". Asking for exactly one result pads
  // with nil, so index -1 is valid even when the chunk returns nothing.
  if (luaL_loadbuffer(L, code, strlen(code), "=?") != 0 || lua_pcall(L, 0, 1, 0) != 0)
    out = std::string("error: ") + lua_tostring(L, -1);
  else if (lua_type(L, -1) == LUA_TNUMBER)
    out = std::to_string(lua_tointeger(L, -1));
  else if (lua_type(L, -1) == LUA_TSTRING)
    out = std::string("\"") + lua_tostring(L, -1) + "\"";
  else
    out = luaL_typename(L, -1);
  // Empties the stack for the next chunk on the same state. The text must be copied into out
  // first, since Lua may free a string once it is off the stack. Globals stay.
  lua_settop(L, 0);
  return out;
}

// Gives the chunk a state of its own, so no global or altered table carries over from one case to
// the next.
std::string RunChunk(const char *code) {
  lua_State *L = luaL_newstate();
  std::string out = RunChunk(L, code);
  lua_close(L);
  return out;
}

// The expected text is in RunChunk's form: the number 8 is written 8, while the string "8" carries
// its quotes, so a result of the wrong type fails too.
struct Case {
  const char *code;
  const char *expected;
};

TEST(LuaNumbers, ExpressionsGiveTheirIntegerResultOrError) {
  // The lowest integer is spelled -2147483647-1 because the minus is an operator applied to a
  // numeral, and 2147483648 alone does not fit. In a string the sign is part of the text, so
  // "-2147483648" converts. Some sums check two results at once: -7 / 3 * 10 + -7 % 3 is -20 + -1
  // = -21.
  static const Case cases[] = {
    // numerals as strtol with base 0 reads them
    {"return 010", "8"},
    {"return 0x10 + 0XfF", "271"},
    {"return 2147483647", "2147483647"},
    {"return 0x7fffffff", "2147483647"},
    {"return -2147483647-1", "-2147483648"},
    {"return 1.5", "error: ?:1: malformed number near '1.5'"},
    {"return 09", "error: ?:1: malformed number near '09'"},
    {"return 1e3", "error: ?:1: malformed number near '1e3'"},
    {"return .5", "error: ?:1: malformed number near '.5'"},
    {"return 2147483648", "error: ?:1: malformed number near '2147483648'"},
    {"return -2147483648", "error: ?:1: malformed number near '2147483648'"},
    {"return 0xffffffff", "error: ?:1: malformed number near '0xffffffff'"},
    {"return 0x100000000", "error: ?:1: malformed number near '0x100000000'"},
    {"local a = 1\n\nreturn 0x", "error: ?:3: malformed number near '0x'"},
    // strings convert where a number is expected
    {"return \"60\" + 0", "60"},
    {"return \"0x10\" * 1", "16"},
    {"return \" 12 \" + 0", "12"},
    {"return \"010\" - 0", "8"},
    {"return \"-2147483648\" + 0", "-2147483648"},
    {"return \"1.5\" + 0", "error: ?:1: attempt to perform arithmetic on a string value"},
    {"return \"-2147483649\" + 0", "error: ?:1: attempt to perform arithmetic on a string value"},
    {"return \"0xffffffff\" + 0", "error: ?:1: attempt to perform arithmetic on a string value"},
    // / truncates toward zero, % takes the sign of the dividend; folded
    // constants and run-time values agree
    {"return 7 / 2", "3"},
    {"return -7 / 2", "-3"},
    {"return 7 / -2", "-3"},
    {"return -7 / -2", "3"},
    {"return -7 % 3", "-1"},
    {"return 7 % -3", "1"},
    {"return -7 % -3", "-1"},
    {"local a, b = -7, 3 return a / b * 10 + a % b", "-21"},
    {"local a, b = 7, -2 return a / b", "-3"},
    {"return (-2147483647-1) / 2", "-1073741824"},
    {"return (-2147483647-1) % 1", "0"},
    // ^ in double precision, truncated, saturating
    {"return 2 ^ -1", "0"},
    {"return (-2) ^ -1", "0"},
    {"return 2 ^ 10", "1024"},
    {"return (-3) ^ 3", "-27"},
    {"return 3 ^ 20", "2147483647"},
    {"return 2 ^ 31", "2147483647"},
    {"return (-2) ^ 31", "-2147483648"},
    {"return (-2) ^ 33", "-2147483648"},
    {"return 0 ^ -1", "2147483647"},
    {"local b, e = -2, 33 return b ^ e", "-2147483648"},
    {"local b, e = 3, 20 return b ^ e", "2147483647"},
    // + - * and unary minus wrap
    {"return 2147483647 + 1", "-2147483648"},
    {"local x = 2147483647 return x + 1", "-2147483648"},
    {"local x = -2147483647-1 return x - 1", "2147483647"},
    {"return 65536 * 65536 + 5", "5"},
    {"local x = 65536 return x * x * 3 + 5", "5"},
    {"return -(-2147483647-1)", "-2147483648"},
    {"local x = -2147483647-1 return -x", "-2147483648"},
    // division and remainder that cannot be done fail at run time, on
    // the line that does them
    {"return 1 / 0", "error: ?:1: attempt to divide by zero"},
    {"return 1 % 0", "error: ?:1: attempt to divide by zero"},
    {"return \"1\" / \"0\"", "error: ?:1: attempt to divide by zero"},
    {"local a = 0\nlocal b = 5\nreturn b / a", "error: ?:3: attempt to divide by zero"},
    {"local a = 0\n\n\nreturn 5 % a", "error: ?:4: attempt to divide by zero"},
    {"return (-2147483647-1) / -1", "error: ?:1: integer overflow in division"},
    {"return (-2147483647-1) % -1", "error: ?:1: integer overflow in division"},
    {"local m, n = -2147483647-1, -1\n\nreturn m / n", "error: ?:3: integer overflow in division"},
    {"local m, n = -2147483647-1, -1\nreturn m % n", "error: ?:2: integer overflow in division"},
    // an INT_MIN key, with and without an array part
    {"local t = {} t[-2147483647-1] = 5 return t[-2147483647-1]", "5"},
    {"local t = {1, 2, 3} t[-2147483647-1] = 7 return t[-2147483647-1] + #t", "10"},
    {"local t = {[-2147483647-1] = 4, [2147483647] = 2} return t[-2147483647-1] - t[2147483647]", "2"},
    // numbers become plain decimal text
    {"return \"\" .. -5", "\"-5\""},
    {"return 10 .. \"\"", "\"10\""},
    {"return (-2147483647-1) .. \"|\" .. 0x7fffffff", "\"-2147483648|2147483647\""},
    {"return 2 ^ -1 .. \"\"", "\"0\""},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and the message shows the chunk's
  // source.
  for (const Case &c : cases)
    EXPECT_EQ(RunChunk(c.code), c.expected) << c.code;
}

// Adding the step and then comparing would wrap at the edge: after 2147483647 comes -2147483648,
// still within the limit, and the loop would go on until StopRunaway ended it.
TEST(LuaNumbers, ForLoopsEndAtTheEdgesOfTheRange) {
  // The counts follow from the values visited. From 0 by 1073741824 the body sees 0 and
  // 1073741824, as the next sum leaves the range: 2. From the lowest integer by 2147483647 it sees
  // -2147483648, -1 and 2147483646: 3. A start already past the limit runs the body zero times.
  static const Case cases[] = {
    {"local n = 0 for i = 2147483640, 2147483647 do n = n + 1 end return n", "8"},
    {"local n = 0 for i = 2147483640, 2147483647, 2 do n = n + 1 end return n", "4"},
    {"local last for i = 2147483641, 2147483647, 3 do last = i end return last", "2147483647"},
    {"local n = 0 for i = 0, 2147483647, 1073741824 do n = n + 1 end return n", "2"},
    {"local n = 0 for i = -2147483641, -2147483647-1, -1 do n = n + 1 end return n", "8"},
    {"local last for i = -2147483640, -2147483647-1, -4 do last = i end return last", "-2147483648"},
    {"local n = 0 for i = 2147483647, -2147483647-1, -2147483647-1 do n = n + 1 end return n", "2"},
    {"local n = 0 for i = -2147483647-1, 2147483647, 2147483647 do n = n + 1 end return n", "3"},
    {"local n = 0 for i = -2147483647-1, -2147483647-1 do n = n + 1 end return n", "1"},
    {"local n = 0 for i = 2147483647, 2147483646 do n = n + 1 end return n", "0"},
    {"local n = 0 for i = -2147483647-1, -2147483647 , -1 do n = n + 1 end return n", "0"},
    {"local s = 0 for i = \"1\", \"0x3\" do s = s * 10 + i end return s", "123"},
    {"local s = 0 for i = 3, 1, -1 do s = s * 10 + i end return s", "321"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RunChunk(c.code), c.expected) << c.code;
}

int Twice(lua_State *L) {
  // luaL_checkinteger raises a Lua error instead of returning when the argument is absent or does
  // not convert, so the push is reached only with a number.
  lua_pushinteger(L, luaL_checkinteger(L, 1) * 2);
  return 1;
}

// All chunks here share one state, because Twice must stay defined between them; RunChunk clears
// the stack but not the globals.
TEST(LuaNumbers, LibraryChecksConvertNumeralStrings) {
  lua_State *L = luaL_newstate();
  lua_pushcclosure(L, Twice, 0);
  // Pops the closure and stores it as a global. Calling it by that name is also what lets the
  // argument errors say 'Twice'.
  lua_setfield(L, LUA_GLOBALSINDEX, "Twice");
  EXPECT_EQ(RunChunk(L, "return Twice(\"60\")"), "120");
  EXPECT_EQ(RunChunk(L, "return Twice(\" 0x10 \")"), "32");
  EXPECT_EQ(RunChunk(L, "return Twice(-21)"), "-42");
  EXPECT_EQ(RunChunk(L, "\nreturn Twice(\"1.5\")"),
            "error: ?:2: bad argument #1 to 'Twice' (number expected, got string)");
  EXPECT_EQ(RunChunk(L, "return Twice()"),
            "error: ?:1: bad argument #1 to 'Twice' (number expected, got no value)");
  EXPECT_EQ(RunChunk(L, "print(1)"), "error: ?:1: attempt to call global 'print' (a nil value)");
  lua_close(L);
}

TEST(LuaNumbers, NumbersReadBackAsDecimalText) {
  lua_State *L = luaL_newstate();
  // Written as a subtraction for the same reason as in the scripts: 2147483648 does not fit a
  // 32-bit int in C++ either.
  lua_pushinteger(L, -2147483647 - 1);
  // Receives the length without the terminating zero: a minus and ten digits make 11.
  size_t len = 0;
  EXPECT_STREQ(lua_tolstring(L, -1, &len), "-2147483648");
  EXPECT_EQ(len, 11u);
  lua_pushstring(L, "  -0x10");
  EXPECT_TRUE(lua_isnumber(L, -1));
  EXPECT_EQ(lua_tointeger(L, -1), -16);
  // This is 2 to the 32nd, which would become 0 if the conversion wrapped; it must be refused
  // instead.
  lua_pushstring(L, "4294967296");
  EXPECT_FALSE(lua_isnumber(L, -1));
  lua_close(L);
}

}  // namespace
