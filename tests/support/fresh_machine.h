// The emulated PC at power-on for each test of a fixture, and left so for the next one; exit
// handlers that show, on standard error, which of them ran and in which order.
#pragma once

#include "pc/machine.h"

#include <gtest/gtest.h>

#include <cstdio>

class FreshMachine : public ::testing::Test {
  protected:
    void SetUp() override { pc::resetMachine(); }
    void TearDown() override { pc::resetMachine(); }
};

// An exit handler (pcAtExit) that writes its letter on standard error.
template <char LETTER> void sayLetter() {
    std::fputc(LETTER, stderr);
}
