// One loopback server for a whole suite, started once: starting one costs
// a Unix process and a wait for its ports, and each test asks under paths
// of its own.
#pragma once

#include <gtest/gtest.h>

#include "loopback_server.h"

namespace fenlodar::testing {

class SuiteServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackServer();
    started_ = server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << "the server did not start: " << server_->Error();
    ASSERT_NE(server_->HttpPort(), 0);
  }

  static inline LoopbackServer* server_ = nullptr;
  static inline bool started_ = false;
};

}  // namespace fenlodar::testing
