#pragma once
// AnimalModel: one animal figure, built once from a skin id and an outfit as
// a tree of pivots carrying small pieces (one shared mesh, one shared
// material each), then only posed. The class also holds the look tables
// every figure reads and the toolkit (sphere, box, cone, ring, mat, glow)
// that other 3D builders use with the same caches.
//
// Space: model units, y up, the figure faces +z (toward the character
// view's camera), x to the camera's right. Side -1 is the figure's own right,
// at negative x, and is always built first.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/rng.hpp"
#include "engine/io/json.hpp"
#include "engine/view3d/node3d.hpp"

namespace pz {

// Outfit slot -> item id; a missing slot or "none" means nothing is worn.
using Outfit = std::map<std::string, std::string, std::less<>>;

// One row of the look table (hero skins only). Colours are rrggbb text.
struct SkinLook {
    std::string fur, cream;
    int stripes = 0;               // 1: three forehead stripes on a primitive head
    std::string brow, mouth;       // resting mood and mouth
    std::string eyes;              // "glow" or empty
    std::vector<std::string> top;  // garment kind, then one to three colours
    std::vector<std::string> legs;
    std::vector<std::string> shoes;  // upper and trim colour; empty for bare feet
    std::vector<std::string> hat;
    std::vector<std::vector<std::string>> extra;  // props, each a kind and its colours
    std::string glow, rarity, hero;

    bool empty() const { return hero.empty(); }
    // The garment kind, "none" when the look has none.
    const std::string& top_kind() const;
};

// A hero's sculpted parts as the mesh loader gives them; empty means the
// hero is built from primitives.
//
// Part names a mesh file may carry, by the pivot they mount on (a missing
// part is skipped; L is side -1, R side +1). These names are what the files
// are cut into, so they stay as they are:
//   rig     body; garments: shirt, pocket, vestPanels, coatTails, coatFront,
//           shorts, shortsStripe, cape, crate; signature: sig_scarf
//   feet    shod: legL/R, shoeL/R (shoe tint), soleL/R, trimL/R (trim tint);
//           bare: footL/R; garments: pantL/R
//   arms    armL/R; garments: sleeveL/R; signature: sig_padsL/R
//   tail    tail
//   head    head, then every part whose name starts with "hd_" in file order;
//           eyeLensL/R (atlas eyes); earL/R (on the cat ear pivots, or on the
//           ear_pivot ears of other species) with earTipL/R on their tips;
//           hats and props: capBill, parcel, parcelFlaps, parcelTape, visor,
//           face_bandage; signature: sig_headband, sig_cap
//
// Anchors (all optional; one of the wrong type counts as absent):
//   eye_z, brow_z, mouth_z    depths of the primitive eyes, brows and mouth
//   iris                      rrggbb iris of primitive eyes
//   cp21c_atlas               eye atlas name, [a-z0-9_]{1,64}, read from
//                             assets/cp21c_eyes/<name>.png
//   cp21c_right_open          present: the atlas has the sixth frame
//   cp21c_r1_brow             [x, y, z, width, height, rrggbb]: sculpted brow;
//                             also allows the signature parts
//   ear_pivot [x, y, z], ear_rot, ear_tip_y   ears of non-cat sculpts
//   front_y, front_z          equal-length arrays, front_y ascending: the
//                             garment front's depth by height
//   head_rx_042, head_rx_m036, goggle_z, chest_z, bandage_z
//                             radii and depths for hats, goggles and props
struct MeshModel {
    std::map<std::string, Mesh::Ptr, std::less<>> meshes;
    // Part names in the file's order (the "hd_" parts mount in it).
    std::vector<std::string> order;
    Json anchors = Json::object();
    std::string base_fur = "eda34f", base_cream, path;
    // Cream share per vertex (0..1), for the parts whose file gave one.
    std::map<std::string, std::vector<float>, std::less<>> creams;
    bool empty() const { return meshes.empty(); }
    bool has(std::string_view part) const { return meshes.find(part) != meshes.end(); }
    // Adds a part at the end of the file's order.
    void add(const std::string& part, Mesh::Ptr mesh);
};

// Whether `s` is a six-digit hex colour, as mesh files and skins write them.
bool valid_hex_colour(std::string_view s);
// The largest mesh file read, and the failure text of one that is not a mesh file.
inline constexpr size_t MESH_FILE_MAX_BYTES = 16u << 20;
inline constexpr const char* MESH_FILE_BAD_FORMAT = "format tidak dikenal";
// Reads a hero mesh file's text (what `AnimalModel::_load_v126` loads from
// `path`): true and `out` filled, or false with the failure text in `error`
// and `out` untouched.
bool parse_mesh_model(std::string_view text, const std::string& path, MeshModel& out, std::string& error);

// The per-frame channel targets of a pose (angles in radians, lengths in model units).
struct PoseTargets {
    double y = 0, lean = 0, roll = 0, sx = 1, sy = 1, hz = 0, hx = 0, hy = 0, tz = 0, tx = 0, ex = 0;
    double a0x = 0, a1x = 0, a0z = 0, a1z = 0;
    double f0x = 0, f1x = 0, f0y = 0, f1y = 0, f0z = 0, f1z = 0;
    double spin = 0;
    bool sleepy = false;  // drowsy lids in idle
};

// Frames of the eye atlas: 3 columns by 2 rows, frame i at column i % 3, bottom
// row from 3. The order is the atlas art's layout; RIGHT_OPEN only in six-frame atlases.
enum class EyeFrame { OPEN = 0, WINK = 1, BLINK = 2, SQUINT = 3, HAPPY = 4, RIGHT_OPEN = 5 };

// The older face rig of a classic skin (made by its own component).
class LegacyFace;

class AnimalModel : public Pivot {
public:
    static constexpr int SKIN_COUNT = 54;
    static constexpr int FIRST_HERO_SKIN = 24;

    // ---- look tables (read-only) -----------------------------------------------
    static const std::array<const char*, SKIN_COUNT> FURS;
    static const std::map<int, std::string> SPECIES;
    static const std::map<std::string, std::string, std::less<>> CREAMS;
    static const std::map<std::string, SkinLook, std::less<>> LOOKS;

    // ---- class switches and caches, shared by every figure for the run ----------
    static bool calm;          // reduced motion; the hub sets it every frame
    static bool v126_enabled;  // mesh figures and older face rigs allowed
    static std::map<std::string, Material::Ptr, std::less<>> mats;
    static std::map<std::string, Mesh::Ptr, std::less<>> geometry;

    // The game's own command-line arguments (the hub hands them over at start-up).
    static void set_user_arguments(std::vector<std::string> args);
    static bool has_user_argument(std::string_view arg);
    // "--legacy-models" given, or mesh figures switched off: every figure primitive.
    static bool legacy_models();

    static std::string species_for_skin(int id);
    static int clamp_skin(int id);

    explicit AnimalModel(std::string name = "AnimalModel");
    ~AnimalModel() override;

    // ---- figure fields (filled by build) -----------------------------------------
    // Pivot names (stable; the sculpted parts above mount on them): Rig under
    // the figure; FootL/R, ArmL/R, Tail, Head, WingL/R and FxNode under Rig;
    // EarL/R (with EarTipL/R), EyeL/R or AtlasEyeL/R, BrowL/R, Mouth_<kind>
    // and, on the fitted frog, FrogHatFit under Head.
    int skin_id = 0;
    Outfit outfit;
    std::string species = "cat";
    SkinLook look;
    MeshModel v126;
    LegacyFace* legacy_face = nullptr;  // the older face rig, when the figure has one
    Pivot* rig = nullptr;
    std::vector<Pivot*> feet, arms;  // side -1 first; arms[1] holds props
    Pivot* tail = nullptr;
    Pivot* head = nullptr;
    std::vector<Pivot*> ears, ear_tips;
    std::vector<Pivot*> wing_pivots;
    Pivot* fx_node = nullptr;
    double turn = 0.0;

    // ---- face (built with the head; driven by the face update) -------------------
    struct Lid {
        Pivot* pivot = nullptr;     // hidden while the eye is open
        MeshNode* skin = nullptr;
        Pivot* lash = nullptr;
    };
    std::vector<Pivot*> eyes;
    std::vector<MeshNode*> eyeballs;
    std::vector<Pivot*> happy_arcs;
    std::vector<Lid> lids;
    std::vector<Pivot*> look_nodes;
    std::vector<Pivot*> brow_pivots;
    double brow_base = 0.31;
    std::map<std::string, Pivot*, std::less<>> mouths;
    std::string mood = "happy";
    std::string base_mouth = "smile";
    bool soft_preview_smile = false;
    bool has_fang = false;
    std::string _mouth_now;
    double _mouth_pop = 0.0;
    std::vector<Material::Ptr> atlas_eye_materials;  // by EyeFrame; empty without atlas eyes
    struct Face {
        double lid = 0.1, tilt = 0, by = 0, bt = 0, wide = 1;
    } _face;
    double _blink_t = 0.0;
    double _next_blink = 2.5;
    double _glance_t = 1.0;
    glm::vec2 _glance{0.0f}, _glance_now{0.0f};
    // Blinks and glances draw from it; tests seed it.
    Rng rng{0x5eed};

    // Marker of face pieces that fields point at (merging leaves them alone).
    static constexpr const char* FACE_MARK = "face";
    // Marker of sculpted mesh parts.
    static constexpr const char* PART_MARK = "part";
    // Marker of wing membranes, each its own two-sided surface.
    static constexpr const char* MEMBRANE_MARK = "membrane";

    // ---- building -------------------------------------------------------------------
    virtual void build(int id, const Outfit& clothes = {});
    virtual SkinLook _skin_look(int id) const;
    virtual MeshModel _v126_for(const SkinLook& look);
    virtual Material::Ptr mat(std::string_view hex, double metal = 0.0);
    Material::Ptr glow(std::string_view hex, double energy = 0.55, bool two_sided = false);

    // The toolkit: each adds its piece under `parent` and returns it.
    MeshNode* sphere(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view color);
    MeshNode* box(Node* parent, const glm::vec3& p, const glm::vec3& s, std::string_view color);
    MeshNode* cone(Node* parent, const glm::vec3& p, double r, double h, std::string_view color, double top = 0.0);
    MeshNode* ring(Node* parent, const glm::vec3& p, double r, double thickness, std::string_view color);
    void ear(Pivot* parent, int side, std::string_view fur);
    MeshNode* _lit(MeshNode* piece, std::string_view hex, double energy = 0.55);

    // Outfit lookups.
    std::string choice(std::string_view slot, std::string_view baked = "none") const;
    std::string _body_choice() const;
    static std::string baked_item(int skin, std::string_view slot);

    // ---- dressing ---------------------------------------------------------------------
    // The look's fixed costume (hero skins), then the outfit slots, then the
    // signature parts of the common hero skins.
    virtual void _chaos_outfit();
    virtual void _apply_costume();
    virtual void _build_signature();
    bool _has_signature() const;
    bool _has_signature_hat() const;
    void _build_wings(const std::string& kind);
    // Piece makers of the wings; `_feather` returns the feather's tip.
    glm::vec3 _feather(Pivot* parent, const glm::vec3& base, double length, double width, double k, int side,
                       std::string_view colour, double energy = 0.0);
    MeshNode* bone(Pivot* parent, const glm::vec3& a, const glm::vec3& b, double thick, std::string_view colour);
    MeshNode* membrane(Pivot* parent, const std::vector<glm::vec3>& points, std::string_view colour, double energy = 0.0);
    // Look clothes and their piece makers.
    void _chaos_hat(const std::string& kind, const std::string& c1, const std::string& c2);
    void _chaos_extra(const std::vector<std::string>& e);
    void _shirt(const std::string& c, bool sleeves);
    void _paw(Node* parent, const glm::vec3& p, const std::string& c);
    void _goggles(const std::string& lens);
    void _crown(const glm::vec3& p, const std::string& c);
    void _flower(const glm::vec3& p, const std::string& c);
    MeshNode* _brim(double y, double r, const std::string& c);

    // ---- sculpted parts ------------------------------------------------------------------
    // Hero name -> its packaged mesh file, for the plain figure.
    static const std::map<std::string, std::string, std::less<>> V126_MODELS;
    // The text of the latest failed load, and the reason of the latest fallback note.
    static std::string _v126_error, v126_report;
    // A packaged mesh file, read once per run (failures too); empty when it
    // is missing or damaged, with `_v126_error` set.
    static MeshModel _load_v126(const std::string& path);
    // The model re-coloured to a fur and cream (the model itself when nothing changes).
    static MeshModel _v126_tinted(const MeshModel& model, std::string_view fur, std::string_view cream = "");
    // Logs why a hero is a primitive figure: once per distinct line; an
    // unexpected fallback also on the error channel.
    static void _v126_note(bool intentional, const std::string& reason);
    // The shared vertex-colour material of a tint and glow.
    virtual Material::Ptr _v126_mat(std::string_view tint, double energy = 0.0);
    // Mounts a named part under `parent`; null when the model lacks it.
    virtual MeshNode* _v126_part(Node* parent, std::string_view name, std::string_view tint = "ffffff",
                                 double energy = 0.0);
    void _v126_ears();
    // Sculpted body, arms, legs and head without the triangles that the parts
    // always worn over them on the same pivot hide.
    void _v126_leave_out_covered();
    // The anchor `key` plus `o` on a mesh figure that has it, else `d`.
    double _az(std::string_view key, double d, double o) const;
    // The garment front's depth at height `y` plus `o`, else `d`.
    double _front_z(double y, double d, double o) const;
    // A number anchor; nullopt when absent or not a number.
    bool anchor_number(std::string_view key, double& out) const;
    // The sculpted brow anchor, well formed: five numbers and a colour.
    bool sculpted_brow_anchor(double* shape = nullptr, std::string* colour = nullptr) const;

    // ---- the face ---------------------------------------------------------------------
    void _build_eye(int side, std::string_view fur);
    void _build_atlas_eye(int side);
    void _show_atlas_eye(int index, EyeFrame frame);
    void _build_brows(std::string_view fur);
    void _chaos_face(std::string_view fur);
    bool _has_seated_face() const;
    static Material::Ptr _seated_face_material();
    static Material::Ptr _atlas_mouth_material();
    virtual void _update_face(double t, const std::string& state, double dt, PoseTargets& targets);
    void _v126_face(const std::string& state);
    // Atlas eyes are used when the mesh model names a usable atlas (and has the lenses).
    bool has_atlas_eyes() const { return !atlas_eye_materials.empty(); }
    bool atlas_requested() const;
    // Fetches the atlas frames before the eyes are built; leaves none when the atlas cannot be used.
    void prepare_atlas_eyes();

    // ---- posing ---------------------------------------------------------------------
    // Moves the figure for one rendered frame; nothing before build.
    virtual void pose(double t, const std::string& state, double squash = 0.0, double facing = 0.0,
                      double delta = 0.0166667);
    // Advances the spring of `key` toward `target`; a new spring starts at its target.
    double _sp(const std::string& key, double target, double dt, double k, double d);
    double _spin(double target, double dt);
    double _spv(const std::string& key) const;
    // The personality layers, each editing the targets in place.
    void _hero_motion(double t, const std::string& state, PoseTargets& tg);
    void _species_motion(double t, const std::string& state, PoseTargets& tg);
    void _v126_motion(double t, const std::string& state, PoseTargets& tg);
    void _v126_hero_motion(double t, const std::string& state, PoseTargets& tg);
    void _card_gesture(PoseTargets& tg);
    // The base pose of a state.
    static void base_pose(double t, const std::string& state, PoseTargets& tg);

    // Fur and cream of a skin by the look rules (the id is clamped first).
    static std::string fur_of(int id);
    static std::string cream_of(int id);
    bool is_mesh_figure() const { return !v126.empty(); }
    bool is_built() const { return rig != nullptr; }

private:
    struct Spring {
        double position = 0.0, velocity = 0.0;
    };
    std::map<std::string, Spring, std::less<>> _springs;
    std::map<int, double> _foot_base, _foot_base_z;
    bool _feet_recorded = false;
    // The classic skin 22 with its rig: hats and face items sit on the fitted frog.
    bool fitted_frog() const;
    Pivot* frog_hat_fit = nullptr;

    void build_feet_and_arms(const std::string& limb, const std::string& toe, const std::string& paw);
    void build_tail(const std::string& fur, const std::string& cream);
    void build_head(const std::string& fur, const std::string& cream);
    void build_cheeks(const std::string& fur, const std::string& cream);
    void build_species_head(const std::string& fur, const std::string& cream);
    void build_mouth_region(const std::string& fur);
    void build_stripes();
    void build_neckwear();
    MeshNode* prism(Node* parent, const glm::vec3& p, const glm::vec3& size, std::string_view color);

private:
    std::unique_ptr<LegacyFace> _legacy_rig;
};

}  // namespace pz
