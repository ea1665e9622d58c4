// The DOS handles as a host's file services hand them out.
#include "platform/open_handles.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace topic_export::platform {
namespace {

TEST(OpenHandles, TheLowestFreeHandleAfterTheStandardOnesIsHandedOut) {
    OpenHandles<int> handles(-1);
    EXPECT_EQ(handles.find(0), nullptr);  // the standard handles are never the table's
    EXPECT_EQ(handles.keep(30, false, Access::read_only), Handle{5});
    EXPECT_EQ(handles.keep(31, true, Access::write_only), Handle{6});
    EXPECT_EQ(handles.keep(32, false, Access::read_write), Handle{7});
    // A freed handle is the first handed out again, as DOS does.
    OpenHandles<int>::Open* second = handles.find(6);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->device);
    EXPECT_EQ(handles.release(*second), 31);
    EXPECT_EQ(handles.find(6), nullptr);
    EXPECT_EQ(handles.keep(33, false, Access::read_only), Handle{6});
    std::vector<int> closed;
    handles.close_every([&](int fd) { closed.push_back(fd); });
    EXPECT_EQ(closed, (std::vector<int>{30, 33, 32}));
    EXPECT_EQ(handles.find(5), nullptr);
}

TEST(OpenHandles, AMoveKeepsThePositionOfAFileAndADeviceAtZero) {
    OpenHandles<int> handles(-1);
    OpenHandles<int>::Open* file = handles.find(*handles.keep(3, false, Access::read_only));
    EXPECT_EQ(OpenHandles<int>::move(*file, 1000, 582, Origin::start), 582u);
    EXPECT_EQ(OpenHandles<int>::move(*file, 1000, -82, Origin::current), 500u);
    EXPECT_EQ(OpenHandles<int>::move(*file, 1000, -1001, Origin::end), std::nullopt);
    EXPECT_EQ(file->position, 500u);  // a move before the start leaves it where it was
    OpenHandles<int>::Open* device = handles.find(*handles.keep(4, true, Access::write_only));
    EXPECT_EQ(OpenHandles<int>::move(*device, 0, 100, Origin::start), 0u);
}

}  // namespace
}  // namespace topic_export::platform
