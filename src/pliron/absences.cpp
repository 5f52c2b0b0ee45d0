// pliron: the systematic-absence test and the names of its zones and codes.
#include "absences.h"

#include <span>

namespace pliron {

const std::array<std::string_view, kNamedZones> ipr = {
    "hkl:", "hhl:", "hkh:", "hll:", "hho:", "0kl:",
    "h0l:", "hk0:", "h00:", "0k0:", "00l:"};

const std::array<std::string_view, 12> xprc = {
    "h+k,h+l,", "   h+k  ", "    h+l ", "    k+l ", "h+k+l   ", "-h+k+l  ",
    "      h ", "      k ", "      l ", "   2h+l ", "   2h+k ", "   2l+h "};

std::string_view conditionName(int code) {
  if (code < 1 || code > 12) code = 1;
  return xprc[static_cast<std::size_t>(code - 1)];
}

bool isMultiple(std::int64_t s, std::int64_t n) {
  if (n == 0) return s == 0;
  return s % n == 0;
}

int ext(int h, int k, int l, int code, int n) {
  const std::int64_t H = h, K = k, L = l;
  std::int64_t s = 0;
  switch (code) {
    case 2: s = H + K; break;
    case 3: s = H + L; break;
    case 4: s = K + L; break;
    case 5: s = H + K + L; break;
    case 6: s = -H + K + L; break;
    case 7: s = H; break;
    case 8: s = K; break;
    case 9: s = L; break;
    case 10: s = 2 * H + L; break;
    case 11: s = 2 * H + K; break;
    case 12: s = H + 2 * L; break;
    default:  // code 1, and every code without a meaning of its own
      return (isMultiple(H + K, 2) && isMultiple(H + L, 2)) ? 0 : 1;
  }
  return isMultiple(s, n) ? 0 : 1;
}

namespace {

// The zones consulted for a nonzero triple, in the order they are
// consulted. Each class of triple has its own row; a triple meets only the
// zones of its row (so (h 0 h) is not tested as hkh, nor (h h h) as hkh or
// hll).
std::span<const int> zonesOfClass(int h, int k, int l) {
  static constexpr int k00l[] = {11, 7, 6, 2, 1};
  static constexpr int k0k0[] = {10, 6, 8, 3, 1};
  static constexpr int kh00[] = {9, 8, 7, 4, 1};
  static constexpr int k0kk[] = {6, 4, 1};
  static constexpr int k0kl[] = {6, 1};
  static constexpr int kh0l[] = {7, 1};
  static constexpr int khh0[] = {5, 8, 2, 1};
  static constexpr int khk0[] = {8, 1};
  static constexpr int khhl[] = {2, 1};
  static constexpr int khkh[] = {3, 1};
  static constexpr int khll[] = {4, 1};
  static constexpr int khkl[] = {1};
  if (h == 0 && k == 0) return k00l;
  if (h == 0 && l == 0) return k0k0;
  if (k == 0 && l == 0) return kh00;
  if (h == 0) return k == l ? std::span<const int>(k0kk) : std::span<const int>(k0kl);
  if (k == 0) return kh0l;
  if (l == 0) return h == k ? std::span<const int>(khh0) : std::span<const int>(khk0);
  if (h == k) return khhl;
  if (h == l) return khkh;
  if (k == l) return khll;
  return khkl;
}

}  // namespace

bool isAbsent(int h, int k, int l, const Conditions& table) {
  if (h == 0 && k == 0 && l == 0) return true;
  for (int id : zonesOfClass(h, k, l)) {
    const int code = table.icon[static_cast<std::size_t>(id - 1)];
    if (code == 0) continue;
    if (ext(h, k, l, code, table.ncon[static_cast<std::size_t>(id - 1)]) == 1) return true;
  }
  return false;
}

void clearConditions(Conditions& table) {
  table.icon.fill(0);
  table.ncon.fill(0);
}

Entry storeCondition(Conditions& table, int id, int code, int modulus) {
  if (id == kEndOfConditions) return Entry::End;
  if (id < 1 || id > kNamedZones) return Entry::Dropped;
  table.icon[static_cast<std::size_t>(id - 1)] = code;
  table.ncon[static_cast<std::size_t>(id - 1)] = modulus;
  return Entry::Stored;
}

std::string conditionLine(const Conditions& table, int id) {
  const auto i = static_cast<std::size_t>(id - 1);
  return textio::fmt::line("(1H ,5X,A4,A8,'=',I1,'n')", ipr[i], conditionName(table.icon[i]),
                           table.ncon[i]);
}

}  // namespace pliron
