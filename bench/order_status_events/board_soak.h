#pragma once

// The status board beside a busy counter: a real server over a database of 5 000 open orders, one
// subscriber, orders posted at 20 a second and item updates at 50 a second for a minute. Prints the
// answers' latency, the longest time the board went without a snapshot, and the main thread's share of
// a core. Needs the application object and a HOME of its own.
int runBoardSoak();
