// Low-poly looks. Animals are made from one parametric body (torso, neck, head, legs, tail, ears) whose
// proportions and colours come from a profile per kind; people and apes stand upright on two legs. A look
// faces +z, stands on y = 0 and is about as long as the animal is: the renderer fits it to its bounds.
#include "render/meshes.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace render {

using engine::Vec3;

namespace {

// Vertices keep their position as a plain float array. Taking it by reference with its size fixed
// lets the compiler reject an array of another length.
Vec3 toVec(const float (&p)[3]) { return {p[0], p[1], p[2]}; }

} // namespace

// The corner order decides which way the face looks: the normal is (b - a) x (c - a), so swapping
// two corners turns it round. Corners are not shared between triangles, because each vertex
// carries the normal of its own face, and that gives the flat, faceted look.
void MeshBuilder::triangle(const Vec3& a, const Vec3& b, const Vec3& c, Rgb color) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The length of the cross product is twice the triangle's area. A triangle with no area is
    // dropped here, since dividing by zero would put NaN normals into the mesh.
    if (len < 1e-12f) return;
    n /= len;
    for (const Vec3* p : {&a, &b, &c})
        mesh_.vertices.push_back({{p->x, p->y, p->z}, {n.x, n.y, n.z}, {color.r, color.g, color.b}});
}

// The corners must run round the outline in order, since the cut goes from a to c. Both halves
// keep that order, so they face the same way, and each works out its own normal. If one edge has
// shrunk to a point, one half is dropped by triangle() and the other still draws.
void MeshBuilder::quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Rgb color) {
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

// The size is given as half extents, and the rotation turns the box about its own centre, not
// about the mesh's origin. The bits of a corner's index choose its signs: bit 0 is x, bit 1 is y,
// bit 2 is z. So p[5], binary 101, is the corner at +x, -y, +z, and the face lists below depend on
// that numbering.
void MeshBuilder::box(const Vec3& center, const Vec3& half, Rgb color, const engine::Quat& rotation) {
    std::array<Vec3, 8> p;
    for (int i = 0; i < 8; ++i)
        p[i] = center + rotation * Vec3{(i & 1 ? 1 : -1) * half.x, (i & 2 ? 1 : -1) * half.y, (i & 4 ? 1 : -1) * half.z};
    quad(p[0], p[1], p[3], p[2], color); // back
    quad(p[4], p[6], p[7], p[5], color); // front
    quad(p[0], p[2], p[6], p[4], color); // left
    quad(p[1], p[5], p[7], p[3], color); // right
    quad(p[2], p[3], p[7], p[6], color); // top
    quad(p[0], p[4], p[5], p[1], color); // bottom
}

// A tapered tube with closed ends, and also the way cones are made: a radius of 0 brings that end
// to a point and leaves out its cap. Few sides are used on purpose as shapes, such as 4 for an
// arrow head or 3 for a palm frond.
void MeshBuilder::cylinder(const Vec3& from, const Vec3& to, float radiusFrom, float radiusTo, Rgb color, int sides) {
    const Vec3 axis = to - from;
    // The ends must be apart, as normalizing a zero axis would give NaN. Even a flat disc
    // therefore needs a little thickness, as in blobShadowMesh().
    if (glm::length(axis) < 1e-6f) return;
    const Vec3 dir = glm::normalize(axis);
    // The helper vector must not lie along the axis, or the cross product below vanishes. An
    // upright trunk has dir.y = 1 and so takes the x axis instead of the y axis.
    const Vec3 other = std::abs(dir.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // u, v and dir are at right angles to one another, with u x v = dir, so growing angles run
    // round the axis in one fixed sense. The corner order of the walls and caps relies on this.
    const Vec3 u = glm::normalize(glm::cross(dir, other));
    const Vec3 v = glm::cross(dir, u);
    for (int i = 0; i < sides; ++i) {
        const float a0 = glm::two_pi<float>() * i / sides, a1 = glm::two_pi<float>() * (i + 1) / sides;
        const Vec3 r0 = u * std::cos(a0) + v * std::sin(a0), r1 = u * std::cos(a1) + v * std::sin(a1);
        const Vec3 b0 = from + r0 * radiusFrom, b1 = from + r1 * radiusFrom;
        const Vec3 t0 = to + r0 * radiusTo, t1 = to + r1 * radiusTo;
        // With a pointed end t0 and t1 are the same point, so one triangle does the work of the
        // quad.
        if (radiusTo > 0) quad(b0, b1, t1, t0, color);
        else triangle(b0, b1, to, color);
        if (radiusFrom > 0) triangle(from, b1, b0, color);
        if (radiusTo > 0) triangle(to, t0, t1, color);
    }
}

// An ellipsoid with a radius per axis, cut into rings from the top pole (theta 0) to the bottom
// pole (theta pi). It needs at least 2 rings, which gives two cones base to base. The default body
// masses of 4 rings by 8 sides come to 48 triangles: 8 at each pole and 32 between.
void MeshBuilder::sphere(const Vec3& center, const Vec3& radii, Rgb color, int rings, int sides) {
    auto at = [&](int ring, int side) {
        const float theta = glm::pi<float>() * ring / rings;
        const float phi = glm::two_pi<float>() * side / sides;
        return center + Vec3{radii.x * std::sin(theta) * std::cos(phi), radii.y * std::cos(theta),
                             radii.z * std::sin(theta) * std::sin(phi)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const Vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
            // At the top a and b are both the pole, and in the last ring c and d are both the
            // other one, so a single triangle fills the gap. The sine of a float pi is not exactly
            // 0, so a quad at the bottom could leave a sliver with a meaningless normal.
            if (r == 0) triangle(a, c, d, color);
            else if (r == rings - 1) triangle(a, b, d, color);
            else quad(a, b, c, d, color);
        }
}

// Hands the mesh over and leaves the builder empty, so the same builder could start another. The
// bounds are worked out here and not while parts are added, so code that takes the mesh must go
// through this call.
MeshData MeshBuilder::finish() {
    MeshData out = std::move(mesh_);
    // A moved-from vector is valid but its content is not specified, hence the explicit reset.
    mesh_ = {};
    // An empty mesh leaves before front(), which must not be called on an empty vector. prop() and
    // its callers read emptiness as a sign that a name is unknown.
    if (out.vertices.empty()) return out;
    // The bounds start from a real vertex and not from zero, which would pull the origin into
    // them. The blood drops, for example, have their lowest point at 0.3 - 0.08 = 0.22, and a
    // start at zero would report 0.
    out.min = out.max = toVec(out.vertices.front().position);
    for (const Vertex& v : out.vertices) {
        out.min = glm::min(out.min, toVec(v.position));
        out.max = glm::max(out.max, toVec(v.position));
    }
    return out;
}

namespace {

// Takes 0xRRGGBB and divides each byte by 255 with no gamma step: 0xc8a060 becomes about 0.78,
// 0.63, 0.38.
constexpr Rgb rgb(int hex) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f};
}
Rgb shade(Rgb c, float f) { return {c.r * f, c.g * f, c.b * f}; }

// Chooses the body function in animal(): Person and Ape go to biped(), Dino to dinosaur(), the
// others to quadruped(). That function then tests for single builds to vary width, neck, ears and
// tail; Bovine has no test of its own and takes the plain values.
enum class Build { Cat, Canine, Bovine, Deer, Bear, Hare, Elephant, Croc, Dino, Person, Ape };
// Stripes and Spots are drawn by pattern(), the mane by quadruped() once the head's place is
// known. The upright figures and the dinosaur draw none of them.
enum class Pattern { None, Stripes, Spots, Mane };

// The proportions and colours of one kind: lengths in metres of a typical animal of it.
struct Profile {
    Build build = Build::Cat;
    Rgb coat = rgb(0xc8a060);
    Rgb belly = rgb(0xe8d0a0);
    Rgb accent = rgb(0x302010); // pattern, mane, nose, horns
    Pattern pattern = Pattern::None;
    float length = 1.6f;        // torso
    float height = 0.55f;       // torso thickness
    float leg = 0.6f;
    // Used like a radius: the head box of a quadruped reaches 0.75 of this to either side, and
    // muzzle, ears and horns are placed in multiples of it.
    float head = 0.3f;
    // A quadruped with 0 here gets no tail.
    float tail = 0.8f;
    // Deer builds grow horns whether or not this is set.
    bool horns = false;
    bool tusks = false;
};

// The name is a view and owns no text. That holds because the table is filled from string
// literals, which live as long as the program; a name built at run time would need storage of its
// own.
struct Named {
    std::string_view name;
    Profile profile;
};

// Starts from the defaults of Profile, so height, legs, head and tail are those of a big cat until
// with() replaces them.
Profile cat(int coat, int belly, int accent, Pattern p, float length = 1.6f) {
    Profile c;
    c.coat = rgb(coat);
    c.belly = rgb(belly);
    c.accent = rgb(accent);
    c.pattern = p;
    c.length = length;
    return c;
}
// Works on a copy and replaces build and measures; colours, pattern, horns and tusks carry over.
// So the Goat Kid keeps the goat's horns and the Cheetah its leopard's spots.
Profile with(Profile p, Build b, float length, float height, float leg, float head, float tail) {
    p.build = b;
    p.length = length;
    p.height = height;
    p.leg = leg;
    p.head = head;
    p.tail = tail;
    return p;
}

// The kinds the levels and the free world use, and the coats of the roster in its order.
const std::vector<Named>& kinds() {
    // Built once, on the first call, and constant from then on. findKind() hands out pointers into
    // this vector, and they stay valid because it is never resized afterwards.
    static const std::vector<Named> table = [] {
        const Profile lion = cat(0xc89850, 0xe6cc98, 0x6a3c18, Pattern::Mane);
        const Profile lioness = cat(0xc8a060, 0xe8d4a8, 0x3a2410, Pattern::None, 1.5f);
        const Profile tiger = cat(0xe07820, 0xf4e8d8, 0x1a1410, Pattern::Stripes, 1.8f);
        const Profile leopard = cat(0xd8a850, 0xf0e0b8, 0x2a1c10, Pattern::Spots);
        const Profile wolf = with(cat(0x7a7a80, 0xc8c8c8, 0x303030, Pattern::None), Build::Canine, 1.2f, 0.45f, 0.6f, 0.26f, 0.5f);
        const Profile bovine = with(cat(0x4a3a30, 0x6a5a50, 0xd8d0c0, Pattern::None), Build::Bovine, 2.0f, 0.9f, 0.6f, 0.4f, 0.4f);
        const Profile deer = with(cat(0xc08850, 0xf0e0c8, 0x302018, Pattern::None), Build::Deer, 1.1f, 0.4f, 0.8f, 0.22f, 0.15f);
        const Profile bear = with(cat(0x5a3a22, 0x6a4a30, 0x201810, Pattern::None), Build::Bear, 1.7f, 0.9f, 0.55f, 0.4f, 0.1f);
        const Profile hare = with(cat(0xa08868, 0xe8e0d0, 0xf0e8e0, Pattern::None), Build::Hare, 0.35f, 0.22f, 0.12f, 0.14f, 0.06f);
        const Profile person = with(cat(0x4a5a38, 0xd8b090, 0x2a2018, Pattern::None), Build::Person, 0.5f, 0.3f, 0.9f, 0.22f, 0.0f);
        const Profile ape = with(cat(0x2a2a2a, 0x4a4440, 0x181818, Pattern::None), Build::Ape, 0.8f, 0.6f, 0.6f, 0.3f, 0.0f);
        // Changes three colours and nothing else, so the White Lion keeps the mane and the White
        // Tiger the stripes.
        auto recolor = [](Profile p, int coat, int belly, int accent) {
            p.coat = rgb(coat);
            p.belly = rgb(belly);
            p.accent = rgb(accent);
            return p;
        };
        // Sheep, goat and yak derive from the hornless bovine and not from the buffalo, so horns
        // are switched on one by one where they belong.
        Profile sheep = with(recolor(bovine, 0xe8e4d8, 0xd0c8b8, 0x302820), Build::Bovine, 1.2f, 0.7f, 0.45f, 0.26f, 0.1f);
        Profile goat = with(recolor(bovine, 0xd8d0c0, 0xe8e0d0, 0x403830), Build::Bovine, 1.1f, 0.5f, 0.55f, 0.24f, 0.1f);
        goat.horns = true;
        Profile buffalo = bovine;
        buffalo.horns = true;
        Profile yak = with(recolor(bovine, 0x3a2a20, 0x2a2018, 0xe0d8c8), Build::Bovine, 2.0f, 1.0f, 0.5f, 0.42f, 0.4f);
        yak.horns = true;
        // The bear is only a starting point: recolor() and with() overwrite its colours, build and
        // measures, leaving no pattern and no horns. The accent is pale because the tusks are
        // drawn in it.
        Profile elephant = with(recolor(bear, 0x8a8a88, 0x7a7a78, 0xf0ece0), Build::Elephant, 3.0f, 1.8f, 1.2f, 0.8f, 0.5f);
        elephant.tusks = true;
        Profile mammoth = with(recolor(bear, 0x6a4428, 0x5a3a20, 0xf0e8d8), Build::Elephant, 3.4f, 2.1f, 1.3f, 0.9f, 0.4f);
        mammoth.tusks = true;
        const Profile croc = with(recolor(bear, 0x4a6a30, 0x9aa070, 0xe8e8d0), Build::Croc, 2.6f, 0.35f, 0.2f, 0.5f, 1.6f);
        const Profile dino = with(recolor(bear, 0x5a7a3a, 0xb0b878, 0x283818), Build::Dino, 2.2f, 1.2f, 1.4f, 0.7f, 2.4f);
        // The names are exact, case-sensitive keys. "Savanna Lion" must stay, as buildMesh() uses
        // its entry without a check, and the names in kCoats must be found here or their coats
        // fall back to that lion. With a name listed twice the first entry would win.
        return std::vector<Named>{
            {"Lion", lion},
            {"White Lion", recolor(lion, 0xf0e8d8, 0xfaf4ea, 0xd8c8a8)},
            {"Lioness", lioness},
            {"Mountain Lion", recolor(lioness, 0xb08860, 0xe0d0b8, 0x40281a)},
            {"Cub", with(lioness, Build::Cat, 0.7f, 0.32f, 0.3f, 0.2f, 0.35f)},
            {"Bengal Tiger", tiger},
            {"White Tiger", recolor(tiger, 0xf4f0ea, 0xffffff, 0x202028)},
            {"Siberian Tiger", recolor(tiger, 0xd88a40, 0xf8f0e0, 0x1a1410)},
            {"Golden Tiger", recolor(tiger, 0xf0b850, 0xfaf0d8, 0xb06a20)},
            {"Leopard", leopard},
            {"Snow Leopard", recolor(leopard, 0xd8d8d0, 0xf4f4f0, 0x3a3a40)},
            {"Clouded Leopard", recolor(leopard, 0xa89070, 0xd8c8a8, 0x2a2018)},
            {"Jaguar", recolor(leopard, 0xd89840, 0xf0e0c0, 0x1a1008)},
            {"Cheetah", with(recolor(leopard, 0xe0b060, 0xf4e8c8, 0x201408), Build::Cat, 1.5f, 0.45f, 0.75f, 0.24f, 0.8f)},
            {"Black Panther", cat(0x202024, 0x2a2a30, 0x101012, Pattern::None)},
            {"Lynx", with(cat(0xb09070, 0xe0d0b8, 0x302018, Pattern::Spots), Build::Cat, 1.0f, 0.4f, 0.5f, 0.22f, 0.12f)},
            {"Golden Lion", recolor(lion, 0xe8b040, 0xf8e0a0, 0x9a5a18)},
            {"Savanna Lion", lion},
            {"Wolf", wolf},
            {"Arctic Wolf", recolor(wolf, 0xeeeeea, 0xffffff, 0x606068)},
            {"Hyena", with(recolor(wolf, 0xa08860, 0xc8b088, 0x3a2a18), Build::Canine, 1.2f, 0.55f, 0.6f, 0.28f, 0.3f)},
            {"Guard Dog", recolor(wolf, 0x3a2a20, 0xa07048, 0x181010)},
            {"Sheepdog", recolor(wolf, 0x202020, 0xf0f0f0, 0xf0f0f0)},
            {"Gazelle", deer},
            {"Fawn", with(recolor(deer, 0xb07840, 0xf0e0c8, 0xf0f0f0), Build::Deer, 0.7f, 0.3f, 0.55f, 0.18f, 0.1f)},
            {"Buffalo", buffalo},
            {"Buffalo Calf", with(buffalo, Build::Bovine, 1.1f, 0.55f, 0.45f, 0.26f, 0.25f)},
            {"Yak", yak},
            {"Sheep", sheep},
            {"Goat", goat},
            {"Mountain Goat", recolor(goat, 0xf4f0e8, 0xffffff, 0x302820)},
            {"Goat Kid", with(goat, Build::Bovine, 0.6f, 0.3f, 0.35f, 0.16f, 0.06f)},
            {"Bear", bear},
            {"Brown Bear", recolor(bear, 0x6a4428, 0x7a5430, 0x201810)},
            {"Polar Bear", recolor(bear, 0xf0eee4, 0xffffff, 0x181818)},
            {"Rabbit", hare},
            {"Snow Hare", recolor(hare, 0xf4f4f4, 0xffffff, 0xf0d0d0)},
            {"Elephant", elephant},
            {"Mammoth", mammoth},
            {"Crocodile", croc},
            {"Dinosaur", dino},
            {"Ice Dinosaur", recolor(dino, 0x9ac8e0, 0xe0f0f8, 0x3a5870)},
            {"Hunter", person},
            {"Poacher", recolor(person, 0x5a4028, 0xc89878, 0x181410)},
            {"Professor", recolor(person, 0xe8e8e0, 0xe0b898, 0x404858)},
            {"Guard", recolor(person, 0x2a3a5a, 0xd0a080, 0x101820)},
            {"Gorilla", ape},
            {"Yeti", recolor(ape, 0xf4f8fc, 0xd8e8f0, 0x7090a8)},
        };
    }();
    return table;
}

// Coat N is the Nth animal of the roster (content/data/animals.json keeps that order).
constexpr std::array<std::string_view, 10> kCoats = {"Savanna Lion", "White Lion", "Bengal Tiger", "Snow Leopard",
                                                     "Black Panther", "Jaguar", "Cheetah", "Siberian Tiger",
                                                     "Golden Lion", "Clouded Leopard"};

// A plain scan for an exact match. The pointer belongs to the table, so callers must not free it,
// and a null means that the name is no animal or person.
const Profile* findKind(std::string_view name) {
    for (const auto& k : kinds())
        if (k.name == name) return &k.profile;
    return nullptr;
}

// The coat a material names ("Coat3"), or nothing.
const Profile* coatOf(std::string_view material) {
    // Fewer than 5 characters leaves no room for a digit, so a bare "Coat" names nothing.
    if (material.size() < 5 || material.substr(0, 4) != "Coat") return nullptr;
    int n = 0;
    for (char c : material.substr(4)) {
        if (c < '0' || c > '9') return nullptr;
        n = n * 10 + (c - '0');
        // Stops long before a run of digits could overflow the int.
        if (n >= 100) return nullptr;
    }
    // Numbers count from 0: "Coat3" is the Snow Leopard, "Coat07" is the Siberian Tiger, and
    // "Coat12" is past the ten coats and gives null.
    return n < static_cast<int>(kCoats.size()) ? findKind(kCoats[static_cast<std::size_t>(n)]) : nullptr;
}

// Dark bands across the torso or spots along it, a touch outside the torso's skin.
void pattern(MeshBuilder& m, const Profile& p, const Vec3& torso, const Vec3& half) {
    // The six bands are spread evenly from -0.8 to 0.8 of the torso's half length. On a tiger 1.8
    // long that is from -0.72 to 0.72, one every 0.288.
    if (p.pattern == Pattern::Stripes)
        for (int i = 0; i < 6; ++i) {
            const float z = torso.z - half.z * 0.8f + half.z * 1.6f * i / 5.0f;
            m.box({torso.x, torso.y + half.y * 0.25f, z}, {half.x * 1.04f, half.y * 0.8f, half.z * 0.05f}, p.accent);
        }
    if (p.pattern == Pattern::Spots)
        for (int i = 0; i < 10; ++i) {
            // The integer division is meant: spots 0 and 1 share the first place along the body, 2
            // and 3 the next, up to five places. Odd ones go on the +x side. The remainder by 3
            // shifts height and place a little, so the two sides do not mirror each other.
            const float z = torso.z - half.z * 0.8f + half.z * 1.6f * (i / 2) / 4.0f;
            const float side = (i % 2 ? 1.0f : -1.0f) * half.x * 1.02f;
            m.box({side, torso.y + half.y * (i % 3 == 0 ? 0.4f : -0.1f), z + (i % 3) * 0.05f},
                  {0.02f, half.y * 0.15f, half.z * 0.07f}, p.accent);
        }
}

// Later parts hang on earlier measures: torso and half place the legs, neck and tail, and headAt
// places ears, mane, horns, trunk and tusks. A change to the head's position therefore carries
// those along, except on the crocodile, whose box head is placed from the torso.
void quadruped(MeshBuilder& m, const Profile& p) {
    const float L = p.length, H = p.height, legH = p.leg;
    // The torso rests on top of the legs: for a lion its centre is at 0.6 + 0.55 / 2 = 0.875 and
    // its underside at 0.6.
    const Vec3 torso{0, legH + H / 2, 0};
    const Vec3 half{H * (p.build == Build::Bear || p.build == Build::Elephant ? 0.55f : 0.4f), H / 2, L / 2};
    // Chest and haunch as rounded masses joined by the barrel, so the body reads from every side.
    m.box(torso, {half.x * 0.92f, half.y * 0.9f, half.z * 0.7f}, p.coat);
    // Chest and haunch both reach 1.05 of the half length, a little past the torso's nominal ends,
    // with the chest the larger of the two.
    m.sphere(torso + Vec3{0, H * 0.02f, half.z * 0.5f}, {half.x * 1.05f, half.y * 1.08f, half.z * 0.55f}, p.coat, 4, 8);
    m.sphere(torso + Vec3{0, 0, -half.z * 0.55f}, {half.x, half.y, half.z * 0.5f}, p.coat, 4, 8);
    // The belly's underside lies at exactly half the thickness below the centre, lower than the
    // barrel's 0.45, so its colour shows from below while its sides stay inside the coat.
    m.box(torso - Vec3{0, H * 0.32f, 0}, {half.x * 0.8f, H * 0.18f, half.z * 0.8f}, p.belly);
    pattern(m, p, torso, half);
    // Legs at the four corners, tapering to a darker paw.
    const float legR = std::max(0.05f, half.x * (p.build == Build::Elephant ? 0.45f : 0.32f));
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of the index picks the side, bit 1 front or back.
        const float x = (i & 1 ? 1 : -1) * (half.x - legR * 0.8f);
        const float z = (i & 2 ? 1 : -1) * (half.z - legR * 1.6f);
        // The leg starts at the middle of the torso, so its top is hidden in the body, and it ends
        // at 0.06, inside the paw that reaches up to 0.08.
        m.cylinder({x, torso.y, z}, {x, 0.06f, z}, legR * 1.15f, legR * 0.75f, p.coat, 6);
        m.box({x, 0.04f, z + 0.02f}, {legR * 0.9f, 0.04f, legR * 1.1f}, shade(p.coat, 0.6f));
    }
    // Neck and head ahead, raised for grazers and deer.
    const bool tall = p.build == Build::Deer;
    const float headR = p.head;
    const Vec3 neckBase{0, torso.y + H * 0.2f, half.z * 0.9f};
    // A deer's head goes up 2.2 head sizes and little forward; the others hold it low and ahead.
    // For a gazelle the height is 1.08 + 0.22 * 2.2 = 1.56.
    const Vec3 headAt = neckBase + Vec3{0, tall ? headR * 2.2f : headR * 0.6f, headR * (tall ? 0.6f : 1.0f)};
    if (p.build != Build::Croc) m.cylinder(neckBase, headAt, headR * 0.6f, headR * 0.5f, p.coat, 6);
    if (p.build == Build::Croc) {
        // The crocodile has no neck: its flat head begins at the front of the torso and runs two
        // head sizes forward, from 1.3 to 2.3 for the one in the table. The teeth alternate sides
        // within that stretch.
        m.box({0, legH + H * 0.3f, half.z + headR}, {half.x * 0.7f, H * 0.3f, headR}, p.coat);
        for (int i = 0; i < 6; ++i) // teeth along the jaw
            m.box({(i % 2 ? 1 : -1) * half.x * 0.68f, legH + H * 0.15f, half.z + 0.2f + i * headR * 0.3f},
                  {0.02f, 0.04f, 0.02f}, p.accent);
    } else {
        // Muzzle and nose step forward from the head box: its front is at 0.8 of the head size,
        // the muzzle's at 1.15 and the nose's at 1.2, so each part shows in front of the last.
        m.box(headAt, {headR * 0.75f, headR * 0.7f, headR * 0.8f}, p.coat);
        m.box(headAt + Vec3{0, -headR * 0.2f, headR * 0.8f}, {headR * 0.45f, headR * 0.35f, headR * 0.35f}, p.belly);
        m.box(headAt + Vec3{0, -headR * 0.05f, headR * 1.15f}, {headR * 0.15f, headR * 0.1f, headR * 0.05f}, p.accent);
        // Eyes.
        for (int s : {-1, 1})
            m.box(headAt + Vec3{s * headR * 0.4f, headR * 0.25f, headR * 0.78f}, {headR * 0.1f, headR * 0.08f, 0.01f},
                  rgb(0x101010));
    }
    // Ears: long for hares, pointed for cats and dogs, none for the rest.
    if (p.build == Build::Hare) {
        // An ear spans 0.6 to 2.6 head sizes above the centre; the head box ends at 0.7, so the
        // root is sunk into it and no gap shows.
        for (int s : {-1, 1})
            m.box(headAt + Vec3{s * headR * 0.3f, headR * 1.6f, -headR * 0.2f}, {headR * 0.15f, headR * 1.0f, headR * 0.08f},
                  p.coat);
    } else if (p.build == Build::Cat || p.build == Build::Canine || p.build == Build::Deer) {
        for (int s : {-1, 1}) {
            const Vec3 base = headAt + Vec3{s * headR * 0.45f, headR * 0.6f, -headR * 0.2f};
            m.cylinder(base, base + Vec3{0, headR * (p.build == Build::Canine ? 0.7f : 0.45f), 0}, headR * 0.2f, 0.0f,
                       p.coat, 4);
        }
    }
    // The mane sits a little behind the head and reaches forward to 0.6 of the head size, short of
    // the face at 0.8, so eyes and muzzle stay clear of it.
    if (p.pattern == Pattern::Mane)
        m.sphere(headAt + Vec3{0, 0, -headR * 0.3f}, Vec3{headR * 1.25f, headR * 1.2f, headR * 0.9f}, p.accent, 4, 8);
    // Deer horns have a fixed dark colour because a deer's accent may be light, as the Fawn's is.
    if (p.horns || p.build == Build::Deer)
        for (int s : {-1, 1}) {
            const Vec3 base = headAt + Vec3{s * headR * 0.4f, headR * 0.6f, 0};
            m.cylinder(base, base + Vec3{s * headR * 0.6f, headR * 1.2f, -headR * 0.4f}, headR * 0.12f, 0.0f,
                       p.build == Build::Deer ? rgb(0x302018) : p.accent, 5);
        }
    if (p.build == Build::Elephant) {
        // The lower end is given in the body's own coordinates and not relative to the head, so
        // the trunk hangs to a fifth of the leg height whatever the head's size: 0.24 above the
        // ground for the elephant.
        m.cylinder(headAt + Vec3{0, 0, headR * 0.7f}, Vec3{0, legH * 0.2f, headAt.z + headR * 1.2f}, headR * 0.3f,
                   headR * 0.15f, p.coat, 6);
        for (int s : {-1, 1}) // ears flat at the sides
            m.box(headAt + Vec3{s * headR * 0.9f, 0, -headR * 0.3f}, {0.05f, headR * 0.8f, headR * 0.6f}, shade(p.coat, 0.9f));
    }
    if (p.tusks)
        for (int s : {-1, 1})
            m.cylinder(headAt + Vec3{s * headR * 0.35f, -headR * 0.4f, headR * 0.6f},
                       headAt + Vec3{s * headR * 0.45f, -headR * 0.9f, headR * 1.8f}, headR * 0.1f, headR * 0.03f, p.accent, 5);
    // Tail behind, drooping; a cat's ends in a dark tip.
    if (p.tail > 0) {
        const Vec3 root{0, torso.y + H * 0.3f, -half.z};
        const Vec3 tip = root + Vec3{0, -p.tail * 0.5f, -p.tail * 0.8f};
        // The crocodile's tail starts thick, at 0.4 of the body's thickness, where the others have
        // a thin one of at least 0.03.
        m.cylinder(root, tip, std::max(0.03f, H * (p.build == Build::Croc ? 0.4f : 0.08f)), 0.02f, p.coat, 5);
        if (p.build == Build::Cat) m.sphere(tip, Vec3{0.06f}, p.accent, 3, 5);
    }
}

// Only the leg and head measures come from the profile; the torso's height and width are fixed
// here for a person and for an ape. The belly colour serves as a person's skin.
void biped(MeshBuilder& m, const Profile& p) {
    const bool ape = p.build == Build::Ape;
    const float legH = p.leg, torsoH = ape ? 0.8f : 0.7f, w = ape ? 0.4f : 0.26f;
    const Rgb skin = p.belly;
    for (int s : {-1, 1}) {
        m.box({s * w * 0.5f, legH / 2, 0}, {w * 0.35f, legH / 2, w * 0.4f}, ape ? p.coat : shade(p.coat, 0.7f));
        m.box({s * w * 0.5f, 0.05f, 0.05f}, {w * 0.38f, 0.05f, w * 0.6f}, p.accent); // boots, feet
        // Arms hang from the shoulders; an ape's reach to the ground.
        const Vec3 shoulder{s * (w + 0.08f), legH + torsoH * 0.9f, ape ? 0.15f : 0.0f};
        // An ape's arm drops by the leg height plus 0.8 of the torso from a shoulder at 0.9 of it,
        // so the hand ends at 0.1 * 0.8 = 0.08 above the ground. A person's ends at the top of the
        // legs.
        m.cylinder(shoulder, shoulder + Vec3{s * 0.05f, -(ape ? legH + torsoH * 0.8f : torsoH * 0.9f), ape ? 0.2f : 0.0f},
                   0.08f * (ape ? 1.6f : 1.0f), 0.06f * (ape ? 1.6f : 1.0f), ape ? p.coat : shade(p.coat, 0.9f), 6);
    }
    m.box({0, legH + torsoH / 2, ape ? 0.1f : 0.0f}, {w, torsoH / 2, w * 0.6f}, p.coat);
    const Vec3 head{0, legH + torsoH + p.head * 0.9f, ape ? 0.2f : 0.0f};
    m.box(head, Vec3{p.head * 0.7f}, ape ? p.accent : skin);
    for (int s : {-1, 1})
        m.box(head + Vec3{s * p.head * 0.3f, p.head * 0.15f, p.head * 0.71f}, {p.head * 0.1f, p.head * 0.08f, 0.01f},
              rgb(0x101010));
    if (!ape) {
        // A hat, and for the armed a rifle held across.
        m.box(head + Vec3{0, p.head * 0.75f, 0}, {p.head * 0.9f, p.head * 0.12f, p.head * 0.9f}, p.accent);
        m.box({w + 0.1f, legH + torsoH * 0.5f, 0.3f}, {0.03f, 0.04f, 0.5f}, rgb(0x2a2420));
    }
}

// Has its own layout, with two legs, a raised neck and a heavy tail. The torso is tilted by 15
// degrees to lift the chest, while the belly stays level.
void dinosaur(MeshBuilder& m, const Profile& p) {
    const float legH = p.leg, H = p.height, L = p.length;
    const Vec3 torso{0, legH + H / 2, 0};
    m.box(torso, {H * 0.45f, H / 2, L / 2}, p.coat, engine::angleAxis(-15.0f, {1, 0, 0}));
    m.box(torso - Vec3{0, H * 0.25f, 0}, {H * 0.4f, H * 0.25f, L * 0.45f}, p.belly);
    for (int s : {-1, 1}) {
        m.box({s * H * 0.35f, legH / 2, -L * 0.1f}, {H * 0.18f, legH / 2, H * 0.22f}, p.coat);
        m.box({s * H * 0.35f, legH * 0.05f, 0.1f}, {H * 0.2f, legH * 0.05f, H * 0.35f}, p.accent);
        m.box({s * H * 0.35f, torso.y, L * 0.45f}, {0.06f, H * 0.25f, 0.06f}, p.coat); // small arms
    }
    // Head and tail are placed apart from the tilted torso: at a leg of 1.4 and a thickness of 1.2
    // the head is at 2.0 + 1.08 = 3.08, and the tail tapers back to 0.6 of the leg height.
    const Vec3 head{0, torso.y + H * 0.9f, L * 0.55f};
    m.cylinder(torso + Vec3{0, H * 0.3f, L * 0.4f}, head, H * 0.3f, H * 0.25f, p.coat, 6);
    m.box(head + Vec3{0, 0, p.head * 0.4f}, {p.head * 0.45f, p.head * 0.4f, p.head * 0.8f}, p.coat);
    m.box(head + Vec3{0, -p.head * 0.35f, p.head * 0.5f}, {p.head * 0.4f, p.head * 0.08f, p.head * 0.7f}, rgb(0xe8e0d0));
    m.cylinder({0, torso.y + H * 0.2f, -L / 2}, {0, legH * 0.6f, -L / 2 - p.tail}, H * 0.35f, 0.04f, p.coat, 6);
}

MeshData animal(const Profile& p) {
    MeshBuilder m;
    // A build added to the enum without a case here is drawn as a quadruped.
    switch (p.build) {
    case Build::Person:
    case Build::Ape: biped(m, p); break;
    case Build::Dino: dinosaur(m, p); break;
    default: quadruped(m, p); break;
    }
    return m.finish();
}

// Scenery and props, each a few parts.
MeshData prop(std::string_view name, std::string_view material) {
    // An unknown name returns an empty mesh, which knownMesh() and buildMesh() take to mean "no
    // such prop", so a new branch has to add at least one part. The material matters to the tower
    // and the building alone.
    MeshBuilder m;
    const Rgb wood = rgb(0x8a5a2a), stone = rgb(0x8a8680), leaf = rgb(0x3a7a2a);
    if (name == "crate") {
        m.box({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, wood);
        for (int s : {-1, 1}) { // a frame and a brace on two faces
            m.box({0, 0.92f, s * 0.51f}, {0.5f, 0.08f, 0.01f}, shade(wood, 0.7f));
            m.box({0, 0.08f, s * 0.51f}, {0.5f, 0.08f, 0.01f}, shade(wood, 0.7f));
            m.box({0, 0.5f, s * 0.51f}, {0.58f, 0.07f, 0.01f}, shade(wood, 0.75f), engine::angleAxis(45, {0, 0, 1}));
        }
    } else if (name == "tower") {
        // Whole, or cracked and darker with each hit the material names.
        const bool hit = !material.empty() && material != "TowerWhole";
        const Rgb wall = hit ? shade(stone, 0.75f) : stone;
        m.cylinder({0, 0, 0}, {0, 7.0f, 0}, 1.5f, 1.2f, wall, 8);
        m.cylinder({0, 7.0f, 0}, {0, 7.6f, 0}, 1.6f, 1.6f, shade(wall, 1.1f), 8);
        for (int i = 0; i < 8; ++i) {
            const float a = glm::two_pi<float>() * i / 8.0f;
            // The eight battlements stand on the rim, whose top is at 7.6: their centre at 7.9
            // less the half height of 0.3.
            m.box({1.45f * std::cos(a), 7.9f, 1.45f * std::sin(a)}, {0.2f, 0.3f, 0.2f}, wall);
        }
        m.box({0, 1.0f, 1.42f}, {0.4f, 0.8f, 0.1f}, rgb(0x3a2a1a)); // door
        if (hit) m.box({0.6f, 4.0f, 1.3f}, {0.1f, 1.5f, 0.15f}, rgb(0x202020), engine::angleAxis(20, {0, 0, 1}));
    } else if (name == "pond") {
        // The water lies 0.02 above the wider bank, so the two surfaces do not fight for the same
        // depth and the bank shows as a ring around it.
        m.cylinder({0, 0, 0}, {0, 0.05f, 0}, 1.3f, 1.3f, rgb(0x2a6ab0), 12);
        m.cylinder({0, 0, 0}, {0, 0.03f, 0}, 1.5f, 1.5f, rgb(0x6a5a3a), 12);
    } else if (name == "shade") {
        m.cylinder({0, 0, 0}, {0, 0.02f, 0}, 1.3f, 1.3f, rgb(0x3a5a2a), 10);
        m.cylinder({-0.8f, 0, -0.8f}, {-0.8f, 3.0f, -0.8f}, 0.15f, 0.1f, wood, 6);
        // The trunk stands off to one corner so that the canopy hangs over part of the marked
        // ground while the middle stays free.
        m.sphere({-0.8f, 3.4f, -0.8f}, {1.4f, 0.7f, 1.4f}, leaf, 4, 8);
    } else if (name == "carcass") {
        m.box({0, 0.2f, 0}, {0.5f, 0.2f, 0.9f}, rgb(0x8a3a2a));
        for (int i = 0; i < 4; ++i) m.box({0, 0.35f, -0.6f + i * 0.4f}, {0.45f, 0.03f, 0.04f}, rgb(0xe8e0d0));
    } else if (name == "arrow") {
        m.box({0, 0, -0.2f}, {0.1f, 0.05f, 0.35f}, rgb(0xf0d020));
        m.cylinder({0, 0, 0.15f}, {0, 0, 0.6f}, 0.3f, 0.0f, rgb(0xf0d020), 4);
    } else if (name == "FireBall") {
        m.sphere({0, 0, 0}, Vec3{0.5f}, rgb(0xff8a20), 4, 6);
        m.sphere({0, 0, -0.2f}, Vec3{0.35f, 0.35f, 0.6f}, rgb(0xffd040), 3, 6);
    } else if (name == "Poacher Gear" || name == "Guard Uniform") {
        // What is left on the ground: clothes and a hat.
        const Rgb cloth = name == "Poacher Gear" ? rgb(0x5a4028) : rgb(0x2a3a5a);
        m.box({0, 0.08f, 0}, {0.4f, 0.08f, 0.7f}, cloth);
        m.cylinder({0.2f, 0.16f, 0.5f}, {0.2f, 0.3f, 0.5f}, 0.2f, 0.18f, rgb(0x2a2018), 8);
    } else if (name == "tree") {
        m.cylinder({0, 0, 0}, {0, 2.5f, 0}, 0.25f, 0.18f, wood, 6);
        // The crown begins at 3.4 - 1.4 = 2.0, below the trunk's top at 2.5, so the two overlap.
        m.sphere({0, 3.4f, 0}, {1.5f, 1.4f, 1.5f}, leaf, 4, 7);
        m.sphere({0.6f, 2.8f, 0.3f}, {0.9f, 0.8f, 0.9f}, shade(leaf, 1.15f), 3, 6);
    } else if (name == "palm") {
        m.cylinder({0, 0, 0}, {0.4f, 4.0f, 0}, 0.2f, 0.12f, rgb(0x9a7a4a), 6);
        for (int i = 0; i < 6; ++i) {
            const float a = glm::two_pi<float>() * i / 6.0f;
            // The fronds start where the leaning trunk ends, at x = 0.4. Moving the top of the
            // trunk means moving this point and the centre of the circle as well.
            m.cylinder({0.4f, 4.0f, 0}, {0.4f + 1.6f * std::cos(a), 3.4f, 1.6f * std::sin(a)}, 0.25f, 0.02f, leaf, 3);
        }
    } else if (name == "pine" || name == "snowPine") {
        m.cylinder({0, 0, 0}, {0, 1.0f, 0}, 0.2f, 0.15f, wood, 6);
        const Rgb green = rgb(0x1f4f2a), snow = rgb(0xf4f8fc);
        for (int i = 0; i < 3; ++i) {
            // The tiers start at 0.8, 1.9 and 3.0 with radii 1.4, 1.05 and 0.7. Each is 1.6 high,
            // so it overlaps the next by 0.5.
            const float y = 0.8f + i * 1.1f, r = 1.4f - i * 0.35f;
            m.cylinder({0, y, 0}, {0, y + 1.6f, 0}, r, 0.0f, green, 7);
            // At 0.9 up the tier the green cone has narrowed to 0.44 of its radius; the snow
            // starts at 0.5 and ends slightly higher, so it covers the tip from outside.
            if (name == "snowPine") m.cylinder({0, y + 0.9f, 0}, {0, y + 1.65f, 0}, r * 0.5f, 0.0f, snow, 7);
        }
    } else if (name == "rock" || name == "snowRock") {
        m.sphere({0, 0.4f, 0}, {1.0f, 0.7f, 0.8f}, stone, 3, 6);
        m.sphere({0.6f, 0.25f, 0.3f}, {0.5f, 0.4f, 0.5f}, shade(stone, 0.85f), 3, 5);
        if (name == "snowRock") m.sphere({0, 0.85f, 0}, {0.7f, 0.25f, 0.6f}, rgb(0xf4f8fc), 2, 6);
    } else if (name == "building") {
        const Rgb wall = material == "Brick" ? rgb(0x9a5a40) : rgb(0xc8c0b0);
        m.box({0, 4.0f, 0}, {3.0f, 4.0f, 3.0f}, wall);
        m.box({0, 8.15f, 0}, {3.1f, 0.15f, 3.1f}, rgb(0x505050));
        for (int floor = 0; floor < 3; ++floor)
            for (int i = -1; i <= 1; ++i)
                for (int side : {-1, 1})
                    m.box({i * 1.8f, 1.6f + floor * 2.4f, side * 3.01f}, {0.45f, 0.6f, 0.02f}, rgb(0x3a5a7a));
    } else if (name == "hut") {
        m.box({0, 1.0f, 0}, {1.5f, 1.0f, 1.5f}, wood);
        m.cylinder({0, 2.0f, 0}, {0, 3.4f, 0}, 2.2f, 0.0f, rgb(0xc8a858), 4);
    } else if (name == "snowman") {
        m.sphere({0, 0.5f, 0}, Vec3{0.5f}, rgb(0xf8fbff), 4, 8);
        m.sphere({0, 1.2f, 0}, Vec3{0.35f}, rgb(0xf8fbff), 4, 8);
        m.cylinder({0, 1.2f, 0.3f}, {0, 1.2f, 0.55f}, 0.05f, 0.0f, rgb(0xf07020), 4);
    } else if (name == "iceBlock") {
        m.box({0, 0.6f, 0}, {0.8f, 0.6f, 0.8f}, rgb(0xa8d8f0), engine::angleAxis(12, {0, 1, 0}));
    } else if (name == "lamp") {
        m.cylinder({0, 0, 0}, {0, 4.0f, 0}, 0.08f, 0.06f, rgb(0x303030), 6);
        m.box({0, 4.1f, 0.3f}, {0.15f, 0.1f, 0.4f}, rgb(0xf8f0c0));
    } else if (name == "bush") {
        m.sphere({0, 0.5f, 0}, {0.9f, 0.6f, 0.9f}, shade(leaf, 0.9f), 3, 6);
    } else {
        return {};
    }
    return m.finish();
}

} // namespace

// The prop is really built just to see whether it comes out empty, so this is not a cheap lookup.
// "cube" and "BigCat" are listed by hand because neither the table nor prop() has them:
// buildMesh() makes the first with its fallback box and the second from a coat.
bool knownMesh(std::string_view name) { return findKind(name) || !prop(name, {}).empty() || name == "cube" || name == "BigCat"; }

// The order is the rule: "BigCat" first, then the kinds, then the props. The material chooses the
// animal for "BigCat" and is ignored for a kind named directly.
MeshData buildMesh(std::string_view meshName, std::string_view materialName) {
    if (meshName == "BigCat") {
        const Profile* coat = coatOf(materialName);
        // A material that names no coat gives the Savanna Lion, the same as Coat0.
        return animal(coat ? *coat : *findKind("Savanna Lion"));
    }
    if (const Profile* kind = findKind(meshName)) return animal(*kind);
    MeshData p = prop(meshName, materialName);
    if (!p.empty()) return p;
    // Serves "cube" and any name nothing else knows, so the caller always has something to draw.
    // This box is centred on the origin and does not stand on the ground.
    MeshBuilder m;
    m.box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, rgb(0xb0a898));
    return m.finish();
}

MeshData groundMesh(Rgb color) {
    // Tiles of slightly different shades, so that running shows as the ground passing by.
    MeshBuilder m;
    // 80 by 80 tiles of two triangles make 38,400 vertices, and the number grows with the square
    // of this value. The mesh spans -1 to 1, so its size in the world has to come from a scale.
    constexpr int kTiles = 80;
    for (int x = 0; x < kTiles; ++x)
        for (int z = 0; z < kTiles; ++z) {
            // The far edge is computed by the same formula as the next tile's near edge, so
            // neighbours meet exactly and no cracks open between them.
            const float x0 = -1.0f + 2.0f * x / kTiles, x1 = -1.0f + 2.0f * (x + 1) / kTiles;
            const float z0 = -1.0f + 2.0f * z / kTiles, z1 = -1.0f + 2.0f * (z + 1) / kTiles;
            // A hash of the tile's place instead of a random number, so the ground looks the same
            // on each run. The arithmetic is unsigned because the products overflow, which is well
            // defined there and would not be for int.
            const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(z) * 19349663u;
            // The remainder gives seven shades from 0.96 to 1.01. Tile (0, 0) hashes to 0 and gets
            // 0.96; tile (1, 0) leaves 2 and gets about 0.977.
            const float f = 0.96f + 0.05f * static_cast<float>((h >> 4) % 7) / 6.0f;
            m.quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, shade(color, f));
        }
    return m.finish();
}

MeshData blobShadowMesh() {
    MeshBuilder m;
    // The millimetre of height is needed: cylinder() draws nothing when both ends coincide.
    m.cylinder({0, 0, 0}, {0, 0.001f, 0}, 1.0f, 1.0f, rgb(0x000000), 12);
    return m.finish();
}

MeshData coinMesh() {
    MeshBuilder m;
    m.cylinder({0, 0, -0.06f}, {0, 0, 0.06f}, 0.5f, 0.5f, rgb(0xf0c020), 12);
    // The inner disc is thicker by 0.01 on both faces, so it stands out of the coin instead of
    // lying in the same plane. The coin's axis is z, so it shows its face along z.
    m.cylinder({0, 0, -0.07f}, {0, 0, 0.07f}, 0.3f, 0.3f, rgb(0xffe060), 8);
    return m.finish();
}

// An unknown kind falls through to dust, so the result is never empty.
MeshData effectMesh(std::string_view kind) {
    MeshBuilder m;
    if (kind == "fire") {
        for (int i = 0; i < 10; ++i) {
            const float a = glm::two_pi<float>() * i / 10.0f;
            const Vec3 base{std::cos(a), 0, std::sin(a)};
            m.cylinder(base, base + Vec3{0, 0.9f + 0.3f * (i % 3), 0}, 0.2f, 0.0f, i % 2 ? rgb(0xff6a10) : rgb(0xffc030), 4);
        }
    } else if (kind == "snow") {
        for (int i = 0; i < 14; ++i) {
            // The radius cycles through 0.6, 0.8 and 1.0 and the height through four steps; the
            // differing cycles keep the flakes from forming a neat ring.
            const float a = glm::two_pi<float>() * i / 14.0f, r = 0.6f + 0.4f * (i % 3) / 2.0f;
            m.box({r * std::cos(a), 0.2f + 0.3f * (i % 4), r * std::sin(a)}, Vec3{0.08f}, rgb(0xe8f4ff),
                  engine::angleAxis(45.0f * i, {0.3f, 1, 0.2f}));
        }
        m.cylinder({0, 0, 0}, {0, 0.05f, 0}, 1.0f, 1.0f, rgb(0xb8e0ff), 12);
    } else if (kind == "venom") {
        for (int i = 0; i < 8; ++i) {
            const float a = glm::two_pi<float>() * i / 8.0f;
            m.sphere({0.8f * std::cos(a), 0.3f + 0.2f * (i % 3), 0.8f * std::sin(a)}, Vec3{0.15f}, rgb(0x60e040), 2, 5);
        }
        m.cylinder({0, 0, 0}, {0, 0.04f, 0}, 1.0f, 1.0f, rgb(0x3a8a2a), 12);
    } else if (kind == "tornado") {
        // Five stacked funnels, 3 high in total. Each starts 0.08 wider than the one below ends,
        // and the step together with the alternating colours makes the bands visible.
        for (int i = 0; i < 5; ++i)
            m.cylinder({0, i * 0.6f, 0}, {0, (i + 1) * 0.6f, 0}, 0.2f + i * 0.18f, 0.3f + i * 0.18f,
                       i % 2 ? rgb(0x9a9088) : rgb(0xb8aca0), 8);
    } else if (kind == "blood") {
        // The angle is in radians: six drops climb a spiral that ends at 5.5, just short of a full
        // turn, while rising from 0.3 to 1.05.
        for (int i = 0; i < 6; ++i)
            m.sphere({0.3f * std::cos(i * 1.1f), 0.3f + 0.15f * i, 0.3f * std::sin(i * 1.1f)}, Vec3{0.08f}, rgb(0xa01010), 2, 4);
    } else if (kind == "sparkle") {
        for (int i = 0; i < 6; ++i) {
            const float a = glm::two_pi<float>() * i / 6.0f;
            m.box({0.6f * std::cos(a), 0.5f + 0.3f * (i % 2), 0.6f * std::sin(a)}, Vec3{0.06f}, rgb(0xfff080),
                  engine::angleAxis(45, {0, 0, 1}));
        }
    } else { // dust
        for (int i = 0; i < 6; ++i) {
            const float a = glm::two_pi<float>() * i / 6.0f;
            m.sphere({0.8f * std::cos(a), 0.3f, 0.8f * std::sin(a)}, Vec3{0.35f}, rgb(0xb0a890), 2, 5);
        }
    }
    return m.finish();
}

} // namespace render
