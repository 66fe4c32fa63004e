/* ktest: a very small unit-test framework for 8051 programs run on rariro-sim.
 *
 * Each check prints its failures over the serial port ("FAIL file:line: expression"); each test
 * prints "PASS name" or "FAIL name"; ktest_end() prints the totals and writes the number of
 * failed tests to the exit address, where `rariro-sim --exit-on xdata:FFFF` ends the run with
 * it as the exit status (0: every test passed).
 *
 *   static void test_sum(void) { KTEST_EQ(sum(2, 3), 5); }
 *   void main(void) { ktest_begin(); KTEST_RUN(test_sum); ktest_end(); }
 */
#ifndef KTEST_H
#define KTEST_H

#define KTEST_EXIT_ADDRESS 0xFFFF

void ktest_begin(void);
void ktest_check(unsigned char ok, const char *file, unsigned int line, const char *text);
void ktest_run(void (*test)(void), const char *name);
void ktest_end(void);
void ktest_puts(const char *text);

#define KTEST_TRUE(condition) ktest_check((condition) ? 1 : 0, __FILE__, __LINE__, #condition)
#define KTEST_EQ(actual, expected) KTEST_TRUE((actual) == (expected))
#define KTEST_RUN(test) ktest_run(test, #test)

#endif
