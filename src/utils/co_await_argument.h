#pragma once

#include <type_traits>

// GCC 12 destroys a lambda (or brace-initialised) temporary that is created inside a co_await expression
// twice, so `co_await db.run([rows](…) {…})` frees the captures twice. The database layer's entry points
// therefore take work that owns something only as a named object:
//     const auto work = [rows](SqliteConnection &sqlite) { … };
//     co_await db.run(work);
// Lambdas without captures, or capturing only references and plain values, may still be written in place.
template<typename Argument>
concept CoAwaitArgument = std::is_lvalue_reference_v<Argument> || std::is_trivially_destructible_v<Argument>;
