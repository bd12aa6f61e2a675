/*
 * Packs video frames with omt_pack_video_frame and checks the bytes, first against a header
 * written out by hand and then through test::omt_decode_packet_head. The second test varies only
 * the height, with an empty payload, to pin where the colour space changes.
 */
#include "omt_output/omt_wire.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/omt_test_receiver.h"

namespace pralune {
namespace {

TEST(OmtWire, VideoPacketHasTheDocumentedLayout) {
    OmtSenderConfig config{"Didev", 1920, 1080, 30, 0, 1};
    std::vector<std::uint8_t> payload(1000);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    const auto packet = omt_pack_video_frame(config, 25'000'000, payload);

    ASSERT_EQ(packet.size(), 1048u);
    // The 16 header bytes are little-endian. 40 78 7D 01 is 0x017D7840, the timestamp 25000000,
    // and 08 04 00 00 is 0x0408 = 1032, the 32-byte video header plus the 1000 payload bytes; the
    // 16 bytes here are not counted, hence 1048 in all.
    const std::vector<std::uint8_t> frame_header{0x01, 0x02, 0x40, 0x78, 0x7D, 0x01, 0, 0, 0, 0, 0x00, 0x00,
                                                 0x08, 0x04, 0x00, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin(), packet.begin() + 16), frame_header);
    EXPECT_EQ(std::string(packet.begin() + 16, packet.begin() + 20), "VMX1");
    const auto p = test::omt_decode_packet_head(packet);
    EXPECT_EQ(p.timestamp, 25'000'000u);
    EXPECT_EQ(p.data_length, 1032);
    EXPECT_EQ(p.codec, OMT_CODEC_VMX1);
    EXPECT_EQ(p.width, 1920u);
    EXPECT_EQ(p.height, 1080u);
    EXPECT_EQ(p.frame_rate_n, 30);
    EXPECT_EQ(p.frame_rate_d, 1);
    EXPECT_EQ(p.aspect_ratio, 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(p.aspect_ratio, 1.7777778f);
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.color_space, 709);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), packet.begin() + 48));
}

TEST(OmtWire, ColourSpaceChangesAt720Lines) {
    // 719 and 720 sit on either side of the switch.
    struct Case { std::uint32_t height; std::int32_t colour; } cases[] = {{719, 601}, {720, 709}, {2, 601}, {2160, 709}};
    for (const auto& c : cases) {
        OmtSenderConfig config{"x", 1280, c.height, 30, 0, 0};
        const auto p = test::omt_decode_packet_head(omt_pack_video_frame(config, 0, {}));
        EXPECT_EQ(p.color_space, c.colour) << c.height;
        EXPECT_EQ(p.data_length, 32) << "an empty payload still carries the video header";
    }
}

}  // namespace
}  // namespace pralune
