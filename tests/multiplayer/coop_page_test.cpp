// The co-op room page following the room, and the HUD's emote bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/memory_transport.hpp"
#include "engine/ui/line_edit.hpp"
#include "interface/emote_icon.hpp"
#include "interface/page_rig.hpp"
#include "multiplayer/coop_protocol.hpp"
#include "multiplayer/net_coop.hpp"

namespace pz {
namespace {

// Every room on one in-memory network: nothing leaves the process.
void use_memory(NetCoop& n, MemoryNetwork& network, const std::string& host_address) {
    n.links.host = [&network, host_address](const NetSettings& s, uint16_t port, int& error) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
        if (!t->listen(host_address, port)) {
            error = 98;
            return nullptr;
        }
        return t;
    };
    n.links.join = [&network](const NetSettings& s, const std::string& address, uint16_t port) -> std::unique_ptr<Transport> {
        auto t = std::make_unique<MemoryTransport>(network, coop_protocol(), s);
        if (!t->connect(address, port)) return nullptr;
        return t;
    };
    n.beacon_address = "127.0.0.1";
    n.beacon_bind = "127.0.0.1";
    n.disc_port = 47393;
}

struct CoopPage : testing::PageRig {
    MemoryNetwork network;
    std::unique_ptr<NetCoop> other;  // a second phone in the same process

    CoopPage() {
        use_memory(*g().net, network, "10.0.0.1");
        g().show_coop();
    }
    NetCoop& net() { return *g().net; }
    NetCoop& phone(const std::string& address) {
        other = std::make_unique<NetCoop>();
        use_memory(*other, network, address);
        other->hooks.my_info = [] {
            PlayerInfo p;
            p.name = "Teman";
            p.skin = 3;
            return p;
        };
        return *other;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(1.0 / 60);
            if (other) other->step(1.0 / 60);
            tree->step(1.0 / 60);
        }
    }
    LineEdit* address() { return dynamic_cast<LineEdit*>(ui().ref("coop_address")); }
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        for (const std::string& t : ui().shown_texts())
            if (ui().find_button(t)) out.push_back(t);
        return out;
    }
};

TEST(CoopRoomPage, ControlsFollowTheRoomsState) {
    CoopPage p;
    using V = std::vector<std::string>;
    const V idle = {"BUAT ROOM", "CARI ROOM", "GABUNG"};
    // Not in a room, nothing found.
    for (const std::string& b : idle) EXPECT_TRUE(p.button(b)) << b;
    EXPECT_TRUE(p.shows("ROOM DITEMUKAN"));
    EXPECT_TRUE(p.shows("Belum ada. Tekan CARI ROOM, atau ketik IP host di kiri."));
    ASSERT_NE(p.address(), nullptr);
    EXPECT_EQ(p.address()->placeholder().rfind("IP host, mis. ", 0), 0u);

    // Rooms found, in the order first heard; they stay until the next search.
    p.net().hear_room("192.168.1.9", {"Budi", 2});
    p.net().hear_room("192.168.1.4", {"Ani", 1});
    p.net().hear_room("192.168.1.9", {"Budi", 3});
    p.frames(2);
    const V texts = p.ui().shown_texts();
    auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_LT(at("Budi  \u2022  3 pemain"), at("Ani  \u2022  1 pemain"));
    EXPECT_FALSE(p.shows("Belum ada. Tekan CARI ROOM, atau ketik IP host di kiri."));

    // A host alone: the start button with the count 1, and its own row.
    p.press("BUAT ROOM");
    EXPECT_TRUE(p.net().active);
    EXPECT_TRUE(p.button("MULAI (1 pemain)"));
    EXPECT_TRUE(p.button("KELUAR ROOM"));
    EXPECT_FALSE(p.button("BUAT ROOM"));
    EXPECT_TRUE(p.shows("PEMAIN DI ROOM"));
    EXPECT_EQ(p.text_of("coop_status").rfind("Room dibuat! IP kamu: ", 0), 0u);

    // A guest joins: the host's page follows by itself.
    p.phone("10.0.0.2").join("10.0.0.1");
    p.frames(10);
    EXPECT_TRUE(p.button("MULAI (2 pemain)"));
    EXPECT_TRUE(p.shows("Teman"));

    // Leaving clears the status and brings the idle controls back.
    p.press("KELUAR ROOM");
    EXPECT_FALSE(p.net().active);
    EXPECT_EQ(p.text_of("coop_status"), "");
    for (const std::string& b : idle) EXPECT_TRUE(p.button(b)) << b;
}

TEST(CoopRoomPage, AGuestSeesOnlyLeavingUntilTheRosterComes) {
    CoopPage p;
    NetCoop& host = p.phone("10.0.0.7");
    ASSERT_TRUE(host.host());
    p.address()->insert_text_at_caret("10.0.0.7");
    EXPECT_EQ(p.ui().coop_ip, "10.0.0.7");
    p.press("GABUNG");  // joins the typed address, not the race server's
    EXPECT_EQ(p.net().status, "Menghubungkan ke 10.0.0.7...");
    EXPECT_TRUE(p.button("KELUAR ROOM"));
    EXPECT_FALSE(p.ui().find_button("MULAI (1 pemain)"));
    EXPECT_FALSE(p.shows("Teman  (HOST)"));  // still connecting: no players
    p.frames(10);
    EXPECT_EQ(p.text_of("coop_status"), "Terhubung! Menunggu host memulai...");
    EXPECT_TRUE(p.shows("Teman  (HOST)"));
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"KELUAR ROOM"}));
}

TEST(CoopRoomPage, SignalsOfAFrameGiveOneRebuildKeepingTheTypedAddress) {
    CoopPage p;
    LineEdit* field = p.address();
    field->grab_focus();
    field->insert_text_at_caret("192.168.4");
    field->set_caret_column(4);
    const int before = p.ui().rebuild_count();
    p.net().peers_changed.emit();
    p.net().rooms_changed.emit();
    p.net().status_changed.emit("a");
    p.net().status_changed.emit("b");
    p.net().peers_changed.emit();
    p.frames(1);
    EXPECT_EQ(p.ui().rebuild_count(), before + 1);
    LineEdit* again = p.address();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, field);
    EXPECT_EQ(again->text(), "192.168.4");
    EXPECT_TRUE(again->has_focus());
    EXPECT_EQ(again->caret_column(), 4);
    // Another page does not rebuild on the room's news.
    p.g().show_menu();
    const int menu = p.ui().rebuild_count();
    p.net().peers_changed.emit();
    p.frames(1);
    EXPECT_EQ(p.ui().rebuild_count(), menu);
    // The address is kept for the rest of the run.
    p.g().show_coop();
    EXPECT_EQ(p.address()->text(), "192.168.4");
}

TEST(CoopRoomPage, BackKeepsTheRoom) {
    CoopPage p;
    p.press("BUAT ROOM");
    auto* back = dynamic_cast<Button*>(p.ui().find_child("Back", true));
    ASSERT_NE(back, nullptr);
    back->activate();
    EXPECT_EQ(p.g().page, "menu");
    EXPECT_TRUE(p.net().active);
    EXPECT_TRUE(p.net().is_host);
}

// ---- the emote bar -------------------------------------------------------------------------------

struct Bar : testing::PageRig {
    Button* smile() { return dynamic_cast<Button*>(ui().find_child("EmoteButton", true)); }
    Control* bar() { return ui().emote_bar.get(); }
    std::vector<Button*> icons() {
        std::vector<Button*> out;
        if (Control* b = bar())
            if (Node* row = b->find_child("EmoteRow", true))
                for (const auto& c : row->children())
                    if (auto* btn = dynamic_cast<Button*>(c.get())) out.push_back(btn);
        return out;
    }
};

TEST(EmoteBar, OpensWithEveryOwnedIdAndClosesOnTheSecondPress) {
    Bar p;
    p.start_first_level();
    ASSERT_NE(p.smile(), nullptr);
    p.smile()->activate();
    ASSERT_NE(p.bar(), nullptr);
    const auto& owned = p.g().store.data.emotes_owned;
    auto icons = p.icons();
    ASSERT_EQ(icons.size(), owned.size());
    for (size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i]->custom_minimum_size(), Vec2(68, 68));
        auto* icon = dynamic_cast<EmoteIcon*>(icons[i]->find_child("EmoteIcon", false));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->id(), owned[i]);
        EXPECT_EQ(icon->mouse_filter(), MouseFilter::Ignore);
    }
    // One frame later it stands centred, 120 px below the safe area's top.
    p.run(2);
    const Rect2 safe = p.ui().safe_rect();
    EXPECT_NEAR(p.bar()->position().x + p.bar()->size().x / 2, safe.position.x + safe.size.x / 2, 1.0);
    EXPECT_NEAR(p.bar()->position().y, safe.position.y + 120, 0.5);
    p.smile()->activate();
    p.run(1);
    EXPECT_EQ(p.bar(), nullptr);

    // Every owned id, not the first seven only.
    auto& record = p.g().store.data.emotes_owned;
    record.clear();
    for (const auto& r : Emotes::EMOTES) record.emplace_back(r.id);
    for (const auto& r : Emotes::SOUNDS) record.emplace_back(r.id);
    p.smile()->activate();
    EXPECT_EQ(p.icons().size(), 20u);
    // A rebuild removes it; the next press opens a new one.
    p.ui().rebuild();
    EXPECT_EQ(p.bar(), nullptr);
    p.smile()->activate();
    EXPECT_NE(p.bar(), nullptr);
}

TEST(EmoteBar, PickingSendsOnceAndCloses) {
    Bar p;
    p.start_first_level();
    p.smile()->activate();
    p.icons()[0]->activate();
    EXPECT_EQ(p.bar(), nullptr);
    EXPECT_EQ(p.bubbles(), 1);
    // Within 1.2 s of the last: nothing goes, and the bar still closes.
    p.run(30);
    p.smile()->activate();
    p.icons()[1]->activate();
    EXPECT_EQ(p.bar(), nullptr);
    EXPECT_EQ(p.bubbles(), 1);
}

}  // namespace
}  // namespace pz
